// The page's service worker: it keeps every file of one build of the page (the page, the module,
// the data file, the icons) in a cache named for that build, and answers the page's requests for
// them from it, so that a second visit starts without the network and plays offline. The build
// writes the line below (tools/web/stamp_service_worker.mjs): the build's name and each file's
// SHA-256 (its first 128 bits), so a new build is a new worker.
//
// The files the build names "later" (the world table's module, which only a page served by a
// world table's server loads) are kept at a page's first request for them, checked as the
// others.
//
// A new build's worker fills a cache of its own, taking each file only when its bytes are the
// build's (a server caught half way through putting a new build up fails the install, and the
// old build goes on); it takes over once no page of the old build is open, or at once when the
// one page that is open asks it to (before its game starts; it then loads again), and then
// removes the old build's cache. A page whose game has started keeps the worker that answered it,
// and a worker answers only from its own cache: two builds' files never mix.

const BUILD = { version: 'unstamped', files: {}, later: [] };

const CACHE = 'spindropper-' + BUILD.version;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// The file from the network (or the browser's HTTP cache, which the page's own visit has just
// filled), only when its bytes are this build's.
async function fetchOfBuild(path, address, mode) {
  let response;
  try {
    response = await fetch(address, { cache: mode });
  } catch (error) {
    return null;
  }
  if (!response.ok) return null;
  const digest = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
  return digest.startsWith(BUILD.files[path]) ? response : null;
}

// The page itself was fetched as the folder's address ("./"): the HTTP cache has it there.
async function fileOfBuild(path) {
  for (const address of path === 'index.html' ? ['./', path] : [path]) {
    const cached = await fetchOfBuild(path, address, 'force-cache');
    if (cached) return cached;
  }
  return fetchOfBuild(path, path, 'reload');
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      for (const path of Object.keys(BUILD.files)) {
        if (BUILD.later.includes(path)) continue;
        const response = await fileOfBuild(path);
        if (!response) throw new Error(`${path} is not the one of build ${BUILD.version}`);
        await cache.put(path, response);
      }
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('spindropper-') && name !== CACHE) await caches.delete(name);
    }
  })());
});

// The page asks the new build to take over when it is the only page open and has not started
// the game: it then loads again, all of it the new build's.
self.addEventListener('message', (event) => {
  if (event.data !== 'take-over') return;
  event.waitUntil((async () => {
    const pages = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
    if (pages.length <= 1) await self.skipWaiting();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page's own address, with whatever its query says, is index.html.
  const path = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(BUILD.files, path)) return; // not of the build
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const cached = await cache.match(path);
    if (cached) return cached;
    // A file kept later, or one the browser dropped: from the server, only when it is the build's.
    const response = await fetchOfBuild(path, path, 'no-cache');
    if (!response) return Response.error();
    await cache.put(path, response.clone());
    return response;
  })());
});

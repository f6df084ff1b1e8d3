// The page kept for offline play: it registers the service worker (service_worker.js) once the
// game is ready to start, so that the worker's own download of the build never competes with the
// page's. A new build found later takes over at once while this is the only page of the game and
// its game has not started (the page loads again, the new build whole); otherwise it waits for
// the next visit. What the tests read: body data-offline, "registered", "ready" once this build
// is kept, "updating" while a new one takes over, "next-visit", or "none" without a worker.

(function (global) {
  'use strict';

  // options: idle() true while the page may load again without losing anything (the game has
  // not started), say(text) for the page's status line.
  function register(options) {
    const body = document.body;
    if (!('serviceWorker' in navigator)) {
      body.dataset.offline = 'none';
      return;
    }
    const workers = navigator.serviceWorker;
    let reloading = false;

    function offer(worker) {
      if (options.idle()) {
        body.dataset.offline = 'updating';
        worker.postMessage('take-over');
      } else {
        body.dataset.offline = 'next-visit';
        options.say('A new version of the game is ready; it starts at your next visit.');
      }
    }

    function watch(worker) {
      const settle = function () {
        if (worker.state !== 'installed' && worker.state !== 'activated') return;
        if (worker.state === 'installed' && workers.controller) offer(worker);
        else if (worker.state === 'activated' && body.dataset.offline !== 'updating') {
          body.dataset.offline = 'ready';
        }
      };
      worker.addEventListener('statechange', settle);
      settle();
    }

    // The new build has taken over this page: its files are the new build's from here on, so the
    // page loads again before anything of the old one runs on.
    workers.addEventListener('controllerchange', function () {
      if (reloading || !options.idle()) return;
      reloading = true;
      global.location.reload();
    });

    body.dataset.offline = 'registering';
    workers.register('service_worker.js').then(function (registration) {
      body.dataset.offline = 'registered';
      if (registration.waiting) watch(registration.waiting);
      else if (registration.installing) watch(registration.installing);
      else if (registration.active) watch(registration.active);
      registration.addEventListener('updatefound', function () {
        if (registration.installing) watch(registration.installing);
      });
    }).catch(function (error) {
      body.dataset.offline = 'none';
      console.warn('The page cannot be kept for offline play: ' + error);
    });
  }

  global.SpindropperOffline = { register: register };
})(window);

// The program's calls for the world table, linked into the page's module with --js-library: each
// hands its work to world.js through the page layer (Module.spindropperPage), which passes it on
// when the page plays for a world table or watches one of its replays.

mergeInto(LibraryManager.library, {
  // The run so far, after a game whose table took a new entry (whole: the run the player quit,
  // at its end), and the machine time in milliseconds by which it is over.
  spindropper_page_world_replay: function (text, lengthBytes, endsByMs, whole) {
    Module.spindropperPage.worldReplay(UTF8ToString(text, lengthBytes), endsByMs, whole !== 0);
  },

  // A replay being watched: 0 a frame of its hash lines (the retrace and the hash), 1 paused,
  // 2 going on at a speed (the second number).
  spindropper_page_watched: function (event, number, hash) {
    Module.spindropperPage.watched(event, number, UTF8ToString(hash));
  },
});

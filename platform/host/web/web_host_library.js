// The web host's calls into the page, linked into the program with --js-library. Each hands its
// work to the page layer (page.js), which the page gives the module as Module.spindropperPage;
// only the sleep is the program's own business: it suspends the program (ASYNCIFY) until the page
// wakes it.

mergeInto(LibraryManager.library, {
  spindropper_page_now_ms: function () {
    return performance.now();
  },

  spindropper_page_sleep_until__deps: ['$Asyncify'],
  spindropper_page_sleep_until: function (wakeMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.spindropperPage.sleepUntil(wakeMs, wakeUp);
    });
  },

  spindropper_page_local_time: function () {
    var now = new Date();
    var hundredths = Math.min(99, Math.floor(now.getMilliseconds() / 10));
    return (now.getHours() << 24) | (now.getMinutes() << 16) | (now.getSeconds() << 8) | hundredths;
  },

  spindropper_page_write_console: function (utf8, lengthBytes) {
    Module.spindropperPage.writeConsole(UTF8ToString(utf8, lengthBytes));
  },

  spindropper_page_show_canvas: function (shown) {
    Module.spindropperPage.showCanvas(shown !== 0);
  },

  spindropper_page_put_frame: function (rgba, x, y, width, height) {
    Module.spindropperPage.putFrame(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x, y, width, height);
  },

  spindropper_page_has_audio: function () {
    return Module.spindropperPage.hasAudio() ? 1 : 0;
  },

  spindropper_page_play_sample: function (samples, length, rateHz) {
    Module.spindropperPage.playSample(HEAPU8.subarray(samples, samples + length), rateHz);
  },

  spindropper_page_set_tone: function (frequencyHz) {
    Module.spindropperPage.setTone(frequencyHz);
  },

  spindropper_page_suspend_audio: function (suspended) {
    Module.spindropperPage.suspendAudio(suspended !== 0);
  },

  spindropper_page_store_files: function () {
    Module.spindropperPage.storeFiles();
  },

  spindropper_page_show_keys: function (wanted, answers, lengthBytes) {
    Module.spindropperPage.showKeys(wanted, UTF8ToString(answers, lengthBytes));
  },

  spindropper_page_screen_still: function (still) {
    Module.spindropperPage.screenStill(still !== 0);
  },

  spindropper_page_program_ended: function (exitCode) {
    Module.spindropperPage.programEnded(exitCode);
  },
});

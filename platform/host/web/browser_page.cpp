#include "platform/host/web/browser_page.h"

#include <emscripten/emscripten.h>

#include <string>

#include "platform/host/picture/letterbox.h"

// The page layer's functions (web_host_library.js). spindropper_page_sleep_until is the one that
// suspends the program (it is in ASYNCIFY_IMPORTS).
extern "C" {
double spindropper_page_now_ms();
void spindropper_page_sleep_until(double wakeMs);
int spindropper_page_local_time();
void spindropper_page_write_console(const char* utf8, int lengthBytes);
void spindropper_page_show_canvas(int shown);
void spindropper_page_put_frame(const uint32_t* rgba, int x, int y, int width, int height);
int spindropper_page_has_audio();
void spindropper_page_play_sample(const uint8_t* samples, int length, int rateHz);
void spindropper_page_set_tone(double frequencyHz);
void spindropper_page_suspend_audio(int suspended);
void spindropper_page_store_files();
void spindropper_page_show_keys(int wanted, const char* answersUtf8, int lengthBytes);
void spindropper_page_screen_still(int still);
void spindropper_page_program_ended(int exitCode);
}

double BrowserPage::NowMs() { return spindropper_page_now_ms(); }

void BrowserPage::SleepUntil(double wakeMs) { spindropper_page_sleep_until(wakeMs); }

TimeOfDay BrowserPage::LocalTime() {
  const int packed = spindropper_page_local_time();
  return TimeOfDay{uint8_t(packed >> 24), uint8_t(packed >> 16), uint8_t(packed >> 8),
                   uint8_t(packed)};
}

void BrowserPage::WriteConsole(std::string_view utf8) {
  spindropper_page_write_console(utf8.data(), int(utf8.size()));
}

void BrowserPage::ShowCanvas(bool shown) { spindropper_page_show_canvas(shown ? 1 : 0); }

void BrowserPage::PutFrame(std::span<const uint32_t> rgba, CanvasRect changed) {
  if (rgba.size() < 320 * 200) return;
  if (changed.Empty()) changed = CanvasRect{};
  spindropper_page_put_frame(rgba.data(), changed.x, changed.y, changed.width, changed.height);
}

bool BrowserPage::HasAudio() { return spindropper_page_has_audio() != 0; }

void BrowserPage::PlaySample(std::span<const uint8_t> samples, uint32_t rateHz) {
  spindropper_page_play_sample(samples.data(), int(samples.size()), int(rateHz));
}

void BrowserPage::SetTone(double frequencyHz) { spindropper_page_set_tone(frequencyHz); }

void BrowserPage::SuspendAudio(bool suspended) {
  spindropper_page_suspend_audio(suspended ? 1 : 0);
}

void BrowserPage::StoreFiles() { spindropper_page_store_files(); }

void BrowserPage::ShowKeys(KeysWanted wanted, std::string_view answersUtf8) {
  spindropper_page_show_keys(int(wanted), answersUtf8.data(), int(answersUtf8.size()));
}

void BrowserPage::ScreenStill(bool still) { spindropper_page_screen_still(still ? 1 : 0); }

void BrowserPage::ProgramEnded(int exitCode) { spindropper_page_program_ended(exitCode); }

namespace {

WebHost* connectedHost = nullptr;

}  // namespace

void ConnectPageEvents(WebHost* host) { connectedHost = host; }

// Called by the page's handlers, between two steps of the program (never inside one: the page
// has one thread, and the program is suspended in its wait while the browser runs them).
extern "C" {

// Modifier bits: 1 Shift, 2 Ctrl, 4 Alt, 8 the system key, 16 Num Lock. Returns the
// PageKeyAction: 0 let the browser have it, 1 taken, 2 toggle fullscreen.
EMSCRIPTEN_KEEPALIVE int spindropper_key_down(const char* code, const char* key, int modifiers,
                                              int repeat) {
  if (!connectedHost) return 0;
  const PageKeyModifiers pageModifiers{(modifiers & 1) != 0, (modifiers & 2) != 0,
                                       (modifiers & 4) != 0, (modifiers & 8) != 0,
                                       (modifiers & 16) != 0};
  return int(connectedHost->KeyDown(code, key, pageModifiers, repeat != 0));
}

// Text typed into the page's field for the system keyboard, UTF-8.
EMSCRIPTEN_KEEPALIVE void spindropper_type_text(const char* utf8) {
  if (connectedHost) connectedHost->TypeText(utf8);
}

// A gamepad of the browser's standard layout: a button newly pressed, the left stick's axis (0
// across, 1 down) at a value from -1 to 1, the gamepad gone.
EMSCRIPTEN_KEEPALIVE void spindropper_pad_button(int pad, int button) {
  if (connectedHost) connectedHost->PadButtonDown(pad, button);
}

EMSCRIPTEN_KEEPALIVE void spindropper_pad_stick(int pad, int axis, double value) {
  if (connectedHost) connectedHost->PadStickMoved(pad, axis, value);
}

EMSCRIPTEN_KEEPALIVE void spindropper_pad_gone(int pad) {
  if (connectedHost) connectedHost->PadGone(pad);
}

EMSCRIPTEN_KEEPALIVE void spindropper_set_hidden(int hidden) {
  if (connectedHost) connectedHost->SetHidden(hidden != 0);
}

// Where the 4:3 picture lies in a stage of the size, by the same rule as the desktop window:
// x, y, width and height, in four ints that stay valid until the next call.
EMSCRIPTEN_KEEPALIVE const int* spindropper_fit_picture(int width, int height) {
  static int rect[4];
  const PictureRect picture = FitPicture(width, height);
  rect[0] = picture.x;
  rect[1] = picture.y;
  rect[2] = picture.width;
  rect[3] = picture.height;
  return rect;
}
}

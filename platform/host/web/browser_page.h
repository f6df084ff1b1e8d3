#pragma once
// The web host's page in a real browser: each call goes to the page layer's JavaScript
// (web_host_library.js hands it to page.js), and the page's event handlers reach the host through
// the functions this file exports to it. Only the browser build compiles it.

#include "platform/host/web/web_host.h"

class BrowserPage final : public WebPage {
 public:
  double NowMs() override;
  void SleepUntil(double wakeMs) override;
  TimeOfDay LocalTime() override;
  void WriteConsole(std::string_view utf8) override;
  void ShowCanvas(bool shown) override;
  void PutFrame(std::span<const uint32_t> rgba, CanvasRect changed) override;
  bool HasAudio() override;
  void PlaySample(std::span<const uint8_t> samples, uint32_t rateHz) override;
  void SetTone(double frequencyHz) override;
  void SuspendAudio(bool suspended) override;
  void StoreFiles() override;
  void ShowKeys(KeysWanted wanted, std::string_view answersUtf8) override;
  void ScreenStill(bool still) override;

  // The program ended with the exit code: the page says so and offers to play again.
  void ProgramEnded(int exitCode);
};

// The host the page's key and visibility events go to; nullptr for none.
void ConnectPageEvents(WebHost* host);

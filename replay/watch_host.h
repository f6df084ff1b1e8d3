#pragma once
// A replay watched on a real host: the window, the sound and the keyboard of the host it wraps,
// the keys and the time of day of the replay. The machine's time is the replay's own: it moves
// from point to point as on the virtual host, so that every key of the replay reaches the game
// at its very moment and the game is the one recorded, frame for frame; the host's clock only
// paces it, at the game's speed or faster.
//
// The watcher's keys never reach the game: Space pauses and goes on, Right plays twice as fast
// (up to 16 times), Left half as fast again (down to the game's speed), Esc or the window's close
// ends the watching.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <vector>

#include "platform/host/forwarding_host.h"
#include "replay/replay_format.h"
#include "replay/schedule.h"

class WatchHost final : public ForwardingHost {
 public:
  WatchHost(Host& inner, const Script& script);

  // How fast the replay plays: 1 for the game's speed, up to kFastest.
  int Speed() const { return speed_; }
  bool Paused() const { return paused_; }
  static constexpr int kFastest = 16;

  // Told when the watcher paused, went on, or changed the speed.
  std::function<void()> onSpeedOrPause;
  // The frames of the replay's `hash` lines, as they are shown: their retrace and hash.
  std::function<void(uint64_t retrace, uint64_t hash)> onHash;

  int64_t NowNs() override { return nowNs_; }
  void WaitUntil(int64_t deadlineNs) override { Wait(deadlineNs, false); }
  void WaitForInput(int64_t deadlineNs) override { Wait(deadlineNs, true); }
  bool NextEvent(HostEvent& event) override;
  bool InputExhausted() override;
  TimeOfDay LocalTime() override { return timeOfDay_; }
  void FilesSaved() override {}
  bool CanOpenDisplay() override { return canOpenDisplay_ && Inner().CanOpenDisplay(); }
  void PresentFrame(const DisplayFrame& frame) override;
  // What the recorded game had: a sound card or not, whatever this machine has.
  bool HasAudio() override { return hasAudio_; }
  void StartSample(std::vector<uint8_t> samples, uint32_t rateHz) override;
  void SetSpeakerTone(double frequencyHz) override;

 private:
  void Wait(int64_t deadlineNs, bool forInput);
  // The watcher's keys and the window's own events, from the host wrapped.
  void TakeWatchersEvents();
  // The replay's time that the host's clock has reached.
  int64_t PacedNs();
  void SetPace(bool paused, int speed);

  std::vector<ScheduledEvent> schedule_;
  std::size_t next_ = 0;
  std::deque<HostEvent> passed_;  // the window closed, Ctrl+Break: for the game
  std::set<uint64_t> hashes_;
  TimeOfDay timeOfDay_;
  bool hasAudio_ = true;
  bool canOpenDisplay_ = true;

  int64_t nowNs_ = 0;        // the replay's time: the machine's clock reads it
  int64_t paceFromNs_ = 0;   // the replay's time when the pace was last set
  int64_t innerFromNs_ = 0;  // the wrapped host's time then
  int speed_ = 1;
  bool paused_ = false;
  bool pausedByHost_ = false;  // the window lost its focus, with the pause setting
};

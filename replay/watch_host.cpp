/*
 * Plays a script's schedule on a real host by keeping the replay's clock, nowNs_, apart from the
 * wrapped host's. Wait moves it on to the deadline or the next scheduled event, whichever is
 * first, and NextEvent then hands the event out. Both first drain the wrapped host's events, which
 * change the pace, go to the game through passed_, or are dropped.
 */
#include "replay/watch_host.h"

#include <algorithm>

#include "platform/host/keyboard/bios_keys.h"
#include "replay/player.h"

namespace {

bool IsKey(const HostEvent& event, uint8_t character, uint8_t scanCode) {
  return event.kind == HostEvent::Kind::Keystroke && event.character == character &&
         event.scanCode == scanCode;
}

}  // namespace

WatchHost::WatchHost(Host& inner, const Script& script)
    : ForwardingHost(inner),
      schedule_(ScheduleOf(script, /*closeAtEnd=*/true)),
      hashes_(script.hashes.begin(), script.hashes.end()),
      timeOfDay_(SeedTimeOfDay(script.seed)),
      hasAudio_(script.hasAudio),
      canOpenDisplay_(script.canOpenDisplay),
      innerFromNs_(inner.NowNs()) {}

// With the pace set at 1000 ms and speed 4, 500 ms of host time later gives 3000 ms.
int64_t WatchHost::PacedNs() {
  if (paused_) return paceFromNs_;
  return paceFromNs_ + (Inner().NowNs() - innerFromNs_) * speed_;
}

// PacedNs has to be read before the fields change, as it works from the old pace. The callback
// comes last, so it finds the new one.
void WatchHost::SetPace(bool paused, int speed) {
  if (paused == paused_ && speed == speed_) return;
  // From here on the replay's time goes on from where it is now.
  paceFromNs_ = std::max(nowNs_, PacedNs());
  innerFromNs_ = Inner().NowNs();
  paused_ = paused;
  speed_ = speed;
  if (onSpeedOrPause) onSpeedOrPause();
}

void WatchHost::TakeWatchersEvents() {
  HostEvent event;
  while (Inner().NextEvent(event)) {
    if (event.kind == HostEvent::Kind::Close || event.kind == HostEvent::Kind::Break ||
        IsKey(event, kEscapeKeystroke.character, kEscapeKeystroke.scanCode)) {
      passed_.push_back(HostEvent{event.kind == HostEvent::Kind::Break ? HostEvent::Kind::Break
                                                                       : HostEvent::Kind::Close});
    } else if (event.kind == HostEvent::Kind::Pause || event.kind == HostEvent::Kind::Resume) {
      // A Resume ends only a pause that a Pause event began; one the watcher made with Space
      // stays.
      const bool away = event.kind == HostEvent::Kind::Pause;
      if (away && !paused_) {
        pausedByHost_ = true;
        SetPace(true, speed_);
      } else if (!away && pausedByHost_) {
        pausedByHost_ = false;
        SetPace(false, speed_);
      }
    } else if (IsKey(event, kSpaceKeystroke.character, kSpaceKeystroke.scanCode)) {
      pausedByHost_ = false;
      SetPace(!paused_, speed_);
    } else if (IsKey(event, BiosCharacter::kExtended, ScanCode::kRight)) {
      SetPace(paused_, std::min(speed_ * 2, kFastest));
    } else if (IsKey(event, BiosCharacter::kExtended, ScanCode::kLeft)) {
      SetPace(paused_, std::max(speed_ / 2, 1));
    }
    // Every other key is the watcher's and goes nowhere: the game plays the replay's.
  }
}

void WatchHost::Wait(int64_t deadlineNs, bool forInput) {
  for (;;) {
    TakeWatchersEvents();
    if (!passed_.empty()) return;
    const int64_t nextEventNs = next_ < schedule_.size() ? schedule_[next_].hostNs : kNever;
    const int64_t targetNs = std::min(deadlineNs, nextEventNs);
    // An event already due ends the wait at once, so the time stands still until NextEvent has
    // taken it.
    if (nowNs_ >= targetNs) return;
    if (paused_) {
      // Standing still, the window still answers: its events are looked for as they come.
      Inner().WaitForInput(Inner().NowNs() + 100'000'000);
      continue;
    }
    const int64_t pacedNs = PacedNs();
    if (pacedNs >= targetNs) {
      // The time lands on the target itself, so a host that wakes late does not shift the replay.
      nowNs_ = targetNs;
      return;
    }
    if (targetNs == kNever) {
      Inner().WaitForInput(Inner().NowNs() + 100'000'000);
    } else {
      // Rounded up: 10 ns left at speed 4 wait 3 ns, where 2 would cover only 8 and fall short.
      const int64_t innerTargetNs = innerFromNs_ + (targetNs - paceFromNs_ + speed_ - 1) / speed_;
      // A wait for a key of the game's looks at the window's events meanwhile, as the game's own
      // would; a plain wait leaves them to the machine's pump at each retrace.
      if (forInput) {
        Inner().WaitForInput(innerTargetNs);
      } else {
        Inner().WaitUntil(innerTargetNs);
      }
    }
    // The host may return early, so the time takes what has passed, without going back or beyond
    // the target.
    nowNs_ = std::clamp(PacedNs(), nowNs_, targetNs);
  }
}

bool WatchHost::NextEvent(HostEvent& event) {
  TakeWatchersEvents();
  if (!passed_.empty()) {
    event = passed_.front();
    passed_.pop_front();
    return true;
  }
  if (next_ < schedule_.size() && schedule_[next_].hostNs <= nowNs_) {
    event = schedule_[next_++].event;
    return true;
  }
  return false;
}

bool WatchHost::InputExhausted() { return next_ >= schedule_.size() && passed_.empty(); }

void WatchHost::PresentFrame(const DisplayFrame& frame) {
  if (onHash && hashes_.count(frame.retraceIndex) != 0) {
    // Erased so that a retrace presented again is reported only once.
    hashes_.erase(frame.retraceIndex);
    onHash(frame.retraceIndex, FrameHash(frame.pixels, frame.palette));
  }
  Inner().PresentFrame(frame);
}

void WatchHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  // HasAudio tells the game of the recorded sound card, so samples can arrive when the wrapped
  // host has no sound; they are dropped here.
  if (Inner().HasAudio()) Inner().StartSample(std::move(samples), rateHz);
}

void WatchHost::SetSpeakerTone(double frequencyHz) {
  if (Inner().HasAudio()) Inner().SetSpeakerTone(frequencyHz);
}

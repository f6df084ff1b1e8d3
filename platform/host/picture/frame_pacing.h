#pragma once
// Frames at the monitor's pace. The machine's timeline runs at the VGA's 70.086 Hz whatever the
// monitor does; where the monitor runs at another rate, the host shows at each of the monitor's
// vertical syncs the newest frame finished by then (vsync on: nothing tears, and frames are
// dropped or held evenly); where it runs near 70 Hz, or vsync cannot be had, each frame goes to
// the window as it finishes. Nothing here waits: the host sleeps as the machine asks and wakes a
// little before a sync to show a waiting frame, so the game never waits for the monitor.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/host/settings/named_choice.h"

enum class PresentationSetting : uint8_t { Auto, Vsync, Immediate };
enum class PresentTiming : uint8_t { AsFinished, AtSync };

// The setting's words, the default first.
inline constexpr std::array<NamedChoice<PresentationSetting>, 3> kPresentationSettings{{
    {PresentationSetting::Auto, "auto"},
    {PresentationSetting::Vsync, "vsync"},
    {PresentationSetting::Immediate, "immediate"},
}};

// One of kPresentationSettings' words; false for any other text.
bool ParsePresentationSetting(std::string_view text, PresentationSetting& setting);
const char* PresentationSettingName(PresentationSetting setting);
const char* PresentTimingName(PresentTiming timing);

// The VGA's 70.086 Hz, and how near a monitor's rate must be to show each frame as it finishes.
inline constexpr double kVgaRefreshHz = 25'175'000.0 / (800 * 449);
inline constexpr double kNearVgaRefreshHz = 1.0;

// When frames go to the window. `refreshHz` is the monitor's rate (0 when unknown); an unknown
// rate is taken as 60 Hz where vsync is asked for by name.
PresentTiming ChoosePresentTiming(PresentationSetting setting, bool vsyncAvailable,
                                  double refreshHz);
double SyncRateHz(double refreshHz);

// The monitor's vertical syncs as the host knows them: their period and the time of one of them.
class SyncClock {
 public:
  explicit SyncClock(int64_t periodNs = 16'666'667, int64_t phaseNs = 0);
  static SyncClock AtRate(double hz, int64_t phaseNs = 0);

  int64_t PeriodNs() const { return periodNs_; }
  // The first sync at or after t.
  int64_t NextSyncNs(int64_t timeNs) const;
  // A present that waited for the monitor came back at t: a sync fell there.
  void Align(int64_t syncNs) { phaseNs_ = syncNs; }

 private:
  int64_t periodNs_;
  int64_t phaseNs_;
};

// Which finished frame to show at a sync: the newest finished by then, and each frame once; a
// sync that finds no new frame shows nothing (the window keeps the last one).
class FrameChooser {
 public:
  void Finished(uint64_t retrace);
  bool HasUnshown() const { return newest_.has_value() && newest_ != shown_; }
  std::optional<uint64_t> AtSync();
  // The frame was shown some other way (a redraw after an expose): nothing waits.
  void Shown(uint64_t retrace) { shown_ = retrace; }

 private:
  std::optional<uint64_t> newest_;
  std::optional<uint64_t> shown_;
};

// How long before a sync the host wakes to show a frame: long enough for a late wake and the
// present itself, short enough that a present that waits for the sync holds the machine back no
// more than this.
inline constexpr int64_t kPresentLeadNs = 1'500'000;

// When a host that waits for `deadlineNs` must wake: at the deadline, or before it to show a
// waiting frame at the next sync (kPresentLeadNs ahead of it).
int64_t NextHostWakeNs(int64_t nowNs, int64_t deadlineNs, const SyncClock& syncs,
                       const FrameChooser& frames);

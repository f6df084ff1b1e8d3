#include "platform/host/picture/frame_pacing.h"

#include <algorithm>
#include <cmath>

bool ParsePresentationSetting(std::string_view text, PresentationSetting& setting) {
  return ParseNamedChoice(kPresentationSettings, text, setting);
}

const char* PresentationSettingName(PresentationSetting setting) {
  return NameOfChoice(kPresentationSettings, setting);
}

const char* PresentTimingName(PresentTiming timing) {
  return timing == PresentTiming::AtSync ? "vsync" : "immediate";
}

PresentTiming ChoosePresentTiming(PresentationSetting setting, bool vsyncAvailable,
                                  double refreshHz) {
  switch (setting) {
    case PresentationSetting::Immediate: return PresentTiming::AsFinished;
    case PresentationSetting::Vsync: return PresentTiming::AtSync;
    case PresentationSetting::Auto: break;
  }
  if (!vsyncAvailable || refreshHz <= 0) return PresentTiming::AsFinished;
  if (std::fabs(refreshHz - kVgaRefreshHz) <= kNearVgaRefreshHz) return PresentTiming::AsFinished;
  return PresentTiming::AtSync;
}

double SyncRateHz(double refreshHz) { return refreshHz > 0 ? refreshHz : 60.0; }

SyncClock::SyncClock(int64_t periodNs, int64_t phaseNs)
    : periodNs_(std::max<int64_t>(periodNs, 1'000'000)), phaseNs_(phaseNs) {}

SyncClock SyncClock::AtRate(double hz, int64_t phaseNs) {
  return SyncClock(int64_t(std::llround(1e9 / SyncRateHz(hz))), phaseNs);
}

int64_t SyncClock::NextSyncNs(int64_t timeNs) const {
  const int64_t since = timeNs - phaseNs_;
  // Whole periods from the known sync, rounded towards the future on either side of it.
  int64_t periods = since / periodNs_;
  if (since > 0 && since % periodNs_ != 0) ++periods;
  return phaseNs_ + periods * periodNs_;
}

void FrameChooser::Finished(uint64_t retrace) { newest_ = retrace; }

std::optional<uint64_t> FrameChooser::AtSync() {
  if (!HasUnshown()) return std::nullopt;
  shown_ = newest_;
  return shown_;
}

int64_t NextHostWakeNs(int64_t nowNs, int64_t deadlineNs, const SyncClock& syncs,
                       const FrameChooser& frames) {
  if (!frames.HasUnshown()) return deadlineNs;
  // The next sync after now (one at this very moment has just passed). Within the lead before it
  // the present is due at once: a host that woke a little late for it must not wait for the one
  // after.
  const int64_t presentAt = std::max(nowNs, syncs.NextSyncNs(nowNs + 1) - kPresentLeadNs);
  return std::min(deadlineNs, presentAt);
}

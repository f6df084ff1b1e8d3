// Which way frames reach the window (the renderer choice) and when (the frame choice at the
// monitor's syncs), both as tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/core/timeline.h"
#include "platform/host/picture/frame_pacing.h"
#include "platform/host/picture/present_path.h"

namespace {

TEST(RendererChoice, SoftwareRasterizersAreKnownByTheirNames) {
  const struct {
    const char* name;
    bool software;
  } cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"SwiftShader Device (LLVM 10.0.0)", true},
      {"Microsoft Basic Render Driver", true},
      {"GDI Generic", true},
      {"Apple Software Renderer", true},
      {"software", true},  // SDL's own renderer
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
      {"opengl", false},
      {"direct3d11", false},
      {"metal", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsSoftwareRasterizer(c.name), c.software) << c.name;
}

TEST(RendererChoice, TheAutoSettingKeepsOnlyARendererThatDrawsOnTheGpu) {
  const struct {
    RendererSetting setting;
    const char* renderer;
    const char* driver;
    PresentPath path;
  } cases[] = {
      {RendererSetting::Auto, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)", PresentPath::Software},
      {RendererSetting::Auto, "opengles2", "softpipe", PresentPath::Software},
      {RendererSetting::Auto, "software", "", PresentPath::Software},
      {RendererSetting::Auto, "", "", PresentPath::Software},  // no renderer could be made
      {RendererSetting::Auto, "opengl", "Mesa Intel(R) UHD Graphics 620", PresentPath::Accelerated},
      {RendererSetting::Auto, "direct3d11", "", PresentPath::Accelerated},
      {RendererSetting::Auto, "metal", "", PresentPath::Accelerated},
      {RendererSetting::Accelerated, "opengl", "llvmpipe", PresentPath::Accelerated},
      {RendererSetting::Software, "opengl", "NVIDIA GeForce", PresentPath::Software},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChoosePresentPath(c.setting, c.renderer, c.driver), c.path)
        << RendererSettingName(c.setting) << " " << c.renderer << " / " << c.driver;
  }
}

TEST(RendererChoice, ARendererIsOnlyTriedWhereTheDisplayCanHaveAGpu) {
  const struct {
    DisplayFacts facts;
    bool likely;
  } cases[] = {
      {{"x11", false, true, "", ""}, false},  // Xvfb on a machine with a GPU
      {{"x11", true, true, "", ""}, true},
      {{"x11", true, true, "1", ""}, false},  // LIBGL_ALWAYS_SOFTWARE=1
      {{"x11", true, true, "0", ""}, true},
      {{"x11", true, true, "", "llvmpipe"}, false},
      {{"wayland", false, true, "", ""}, true},
      {{"wayland", false, false, "", ""}, false},
      {{"KMSDRM", false, true, "", ""}, true},
      {{"offscreen", true, true, "", ""}, false},
      {{"windows", false, false, "", ""}, true},
      {{"cocoa", false, false, "", ""}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AcceleratedRendererLikely(c.facts), c.likely)
        << c.facts.videoDriver << " direct " << c.facts.serverRendersDirect << " gpu "
        << c.facts.hasGpuDevice << " '" << c.facts.libglAlwaysSoftware << "' '"
        << c.facts.galliumDriver << "'";
  }
}

TEST(RendererChoice, SettingsReadBackAsTheyAreWritten) {
  for (RendererSetting setting :
       {RendererSetting::Auto, RendererSetting::Accelerated, RendererSetting::Software}) {
    RendererSetting read = RendererSetting::Auto;
    EXPECT_TRUE(ParseRendererSetting(RendererSettingName(setting), read));
    EXPECT_EQ(read, setting);
  }
  for (PresentationSetting setting :
       {PresentationSetting::Auto, PresentationSetting::Vsync, PresentationSetting::Immediate}) {
    PresentationSetting read = PresentationSetting::Auto;
    EXPECT_TRUE(ParsePresentationSetting(PresentationSettingName(setting), read));
    EXPECT_EQ(read, setting);
  }
  RendererSetting renderer = RendererSetting::Software;
  PresentationSetting presentation = PresentationSetting::Vsync;
  EXPECT_FALSE(ParseRendererSetting("gpu", renderer));
  EXPECT_FALSE(ParsePresentationSetting("on", presentation));
  EXPECT_EQ(renderer, RendererSetting::Software);
  EXPECT_EQ(presentation, PresentationSetting::Vsync);
}

TEST(PresentTimingChoice, AutoWaitsForTheSyncOnlyWhereTheMonitorIsNotNear70Hz) {
  const struct {
    PresentationSetting setting;
    bool vsync;
    double hz;
    PresentTiming timing;
  } cases[] = {
      {PresentationSetting::Auto, true, 60, PresentTiming::AtSync},
      {PresentationSetting::Auto, true, 144, PresentTiming::AtSync},
      {PresentationSetting::Auto, true, 70, PresentTiming::AsFinished},
      {PresentationSetting::Auto, true, 71, PresentTiming::AsFinished},
      {PresentationSetting::Auto, true, 72, PresentTiming::AtSync},
      {PresentationSetting::Auto, true, 0, PresentTiming::AsFinished},  // rate unknown
      {PresentationSetting::Auto, false, 60, PresentTiming::AsFinished},
      {PresentationSetting::Vsync, false, 70, PresentTiming::AtSync},
      {PresentationSetting::Immediate, true, 60, PresentTiming::AsFinished},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChoosePresentTiming(c.setting, c.vsync, c.hz), c.timing)
        << PresentationSettingName(c.setting) << " vsync " << c.vsync << " at " << c.hz << " Hz";
  }
}

// A monitor whose syncs come at their own rate and phase, unknown to the host at first, and
// whose present waits for the next sync (the worst a driver does). The machine finishes a frame
// at every retrace start of its own 70.086 Hz timeline; the host sleeps until the machine's next
// deadline and wakes before a sync only when a frame waits, and every wake comes up to 0.3 ms late,
// as a real sleep does.
constexpr int64_t kLatestWakeNs = 300'000;
struct PacingRun {
  std::vector<uint64_t> shown;         // the frames shown, in order
  std::vector<int64_t> shownAtSync;    // the sync at which each was shown
  std::vector<int64_t> finishedAtNs;   // when each frame finished, by retrace
  int64_t latestRetraceServiceNs = 0;  // how late the machine's retraces came after alignment
};

PacingRun RunPacing(double monitorHz, double seconds) {
  const auto monitorPeriodNs = int64_t(std::llround(1e9 / monitorHz));
  const int64_t monitorPhaseNs = monitorPeriodNs / 3;  // somewhere the host does not know
  // A present that starts at a sync's very moment waits for the next.
  auto monitorSyncAfter = [&](int64_t t) {
    return SyncClock(monitorPeriodNs, monitorPhaseNs).NextSyncNs(t + 1);
  };
  SyncClock syncs = SyncClock::AtRate(monitorHz);
  FrameChooser frames;
  PacingRun run;
  bool aligned = false;
  int64_t now = 0;
  uint32_t random = 12345;
  auto late = [&] {
    random = random * 1664525u + 1013904223u;
    return int64_t(random >> 8) % kLatestWakeNs;
  };
  for (uint64_t retrace = 1; RetraceStartNs(retrace) < int64_t(seconds * 1e9); ++retrace) {
    const int64_t deadline = RetraceStartNs(retrace);
    const bool alignedBefore = aligned;
    for (;;) {
      const int64_t wake = NextHostWakeNs(now, deadline, syncs, frames);
      if (wake > now) now = wake + late();
      if (now >= deadline) break;
      const auto frame = frames.AtSync();
      const int64_t sync = monitorSyncAfter(now);
      now = sync;  // the present came back at the sync
      syncs.Align(sync);
      aligned = true;
      if (frame) {
        run.shown.push_back(*frame);
        run.shownAtSync.push_back(sync);
      }
    }
    if (alignedBefore) {
      run.latestRetraceServiceNs = std::max(run.latestRetraceServiceNs, now - deadline);
    }
    run.finishedAtNs.resize(retrace + 1, -1);
    run.finishedAtNs[retrace] = now;
    frames.Finished(retrace);
  }
  return run;
}

TEST(FrameChoice, AtEachSyncTheNewestFinishedFrameIsShownAndFramesAreDroppedEvenly) {
  const struct {
    double hz;
    double dropsPerSecond;  // 70.086 - hz where the monitor is slower, else none
  } cases[] = {{60, 10.086}, {70, 0.086}, {75, 0}, {120, 0}, {144, 0}};
  for (const auto& c : cases) {
    const double seconds = c.hz == 70 ? 60 : 10;
    const PacingRun run = RunPacing(c.hz, seconds);
    ASSERT_FALSE(run.shown.empty());
    // Every frame shown is the newest finished at its sync, and each is shown once, in order.
    for (std::size_t i = 0; i < run.shown.size(); ++i) {
      const uint64_t frame = run.shown[i];
      const int64_t sync = run.shownAtSync[i];
      ASSERT_LE(run.finishedAtNs[frame], sync);
      if (frame + 1 < run.finishedAtNs.size()) {
        EXPECT_GT(run.finishedAtNs[frame + 1], sync - kPresentLeadNs)
            << c.hz << " Hz: frame " << frame + 1 << " was finished when " << frame << " was shown";
      }
      if (i > 0) {
        EXPECT_GT(frame, run.shown[i - 1]);
      }
    }
    // The frames left out, and the gaps between them.
    std::vector<uint64_t> dropped;
    for (std::size_t i = 1; i < run.shown.size(); ++i) {
      for (uint64_t f = run.shown[i - 1] + 1; f < run.shown[i]; ++f) dropped.push_back(f);
    }
    const double span = double(run.shownAtSync.back() - run.shownAtSync.front()) / 1e9;
    EXPECT_NEAR(double(dropped.size()) / span, c.dropsPerSecond, 0.25) << c.hz << " Hz";
    for (std::size_t i = 1; i < dropped.size(); ++i) {
      const uint64_t gap = dropped[i] - dropped[i - 1];
      if (c.hz == 60) {
        // One in 6.95: gaps of 6 and 7, and now and then 8 where a late wake met a frame that
        // finished within the lead before the sync.
        EXPECT_TRUE(gap >= 6 && gap <= 8) << "at 60 Hz one frame in seven: gap " << gap;
      } else {  // at 70 Hz one in some 800
        EXPECT_GT(gap, 500u) << c.hz << " Hz";
      }
    }
    // The machine's retraces were never held back by more than the wake before a sync.
    EXPECT_LE(run.latestRetraceServiceNs, kPresentLeadNs + kLatestWakeNs) << c.hz << " Hz";
  }
}

TEST(FrameChoice, ASyncWithoutANewFrameShowsNothing) {
  FrameChooser frames;
  EXPECT_EQ(frames.AtSync(), std::nullopt);
  frames.Finished(5);
  frames.Finished(6);
  EXPECT_EQ(frames.AtSync(), std::optional<uint64_t>(6));
  EXPECT_EQ(frames.AtSync(), std::nullopt);
  frames.Finished(7);
  frames.Shown(7);  // drawn again after an expose
  EXPECT_FALSE(frames.HasUnshown());
}

TEST(SyncClock, TheNextSyncIsAtOrAfterTheTimeOnEitherSideOfTheKnownOne) {
  const SyncClock clock(10, 1000);
  // The shortest period it takes is a millisecond.
  EXPECT_EQ(clock.PeriodNs(), 1'000'000);
  const SyncClock syncs(16'000'000, 5'000'000);
  EXPECT_EQ(syncs.NextSyncNs(5'000'000), 5'000'000);
  EXPECT_EQ(syncs.NextSyncNs(5'000'001), 21'000'000);
  EXPECT_EQ(syncs.NextSyncNs(0), 5'000'000);
  EXPECT_EQ(syncs.NextSyncNs(-11'000'000), -11'000'000);
  EXPECT_EQ(syncs.NextSyncNs(-11'000'001), -11'000'000);
  EXPECT_EQ(syncs.NextSyncNs(-27'000'001), -27'000'000);
}

}  // namespace

#include "bench/bench_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Where the play screen's cannon stands: its treads are the row 15 below its top at the floor
// (row 175), "kTtTkTtTk..." in the outline and tread colours, beginning one column right of it.
constexpr int kTreadRow = 175 + 15;
constexpr uint8_t kOutline = 80;
constexpr uint8_t kTreadDark = 86;
constexpr uint8_t kTreadLight = 87;

int CannonX(const DisplayFrame& frame) {
  if (frame.pixels.size() < 64000) return -1;
  const uint8_t* row = frame.pixels.data() + kTreadRow * 320;
  for (int x = 1; x + 4 < 320; ++x) {
    if (row[x - 1] == kOutline && row[x] == kTreadLight && row[x + 1] == kTreadDark &&
        row[x + 2] == kTreadLight && row[x + 3] == kOutline) {
      return x - 1;
    }
  }
  return -1;
}

void WriteMarker(const char* name, const std::string& text) {
  if (std::FILE* marker = std::fopen(name, "w")) {
    std::fputs(text.c_str(), marker);
    std::fclose(marker);
  }
}

}  // namespace

BenchHost::BenchHost(SdlHost& inner, Options options)
    : inner_(inner), options_(options), random_(options.seed) {
  inner_.onFrameShown = [this](uint64_t retrace) { FrameShown(retrace); };
}

// A wait is cut where the latency run has a key to press: at a random moment, whatever the
// machine is doing.
void BenchHost::WaitUntil(int64_t deadlineNs) {
  TakeSampleStarts();
  while (options_.latencyPresses > 0 && nextActionNs_ > 0 && nextActionNs_ < deadlineNs) {
    inner_.WaitUntil(nextActionNs_);
    if (inner_.NowNs() < nextActionNs_) return;  // an event came first
    const int64_t due = nextActionNs_;
    nextActionNs_ = 0;
    switch (stage_) {
      case Stage::ToPlay:
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        nextActionNs_ = due + 700'000'000;
        break;
      case Stage::Still:
        if (stillFrames_ < 3) {
          nextActionNs_ = due + 50'000'000;
          break;
        }
        // Away from the nearer wall, so that every press moves the cannon.
        pressRight_ = lastCannon_ < 150;
        cannonAtPress_ = lastCannon_;
        effectSeen_ = false;
        stage_ = Stage::Pressed;
        pressNs_ = inner_.NowNs();
        if (pressRight_) {
          PushKey(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
        } else {
          PushKey(SDL_SCANCODE_LEFT, SDLK_LEFT);
        }
        break;
      case Stage::Moving:
        PushKey(SDL_SCANCODE_UP, SDLK_UP);
        stillFrames_ = 0;
        stage_ = Stage::Stopping;
        break;
      case Stage::Shooting:
        if (shots_++ < options_.latencyShots) {
          PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE);
          nextActionNs_ = due + 400'000'000;
        } else {
          stage_ = Stage::Done;
          closing_ = true;
        }
        break;
      default: break;
    }
  }
  inner_.WaitUntil(deadlineNs);
}

void BenchHost::WaitForInput(int64_t deadlineNs) {
  TakeSampleStarts();
  if (options_.latencyPresses > 0 && nextActionNs_ > 0) {
    WaitUntil(deadlineNs);
    return;
  }
  inner_.WaitForInput(deadlineNs);
}

bool BenchHost::NextEvent(HostEvent& event) {
  if (closing_) {
    closing_ = false;
    endedRun_ = true;
    event = HostEvent{HostEvent::Kind::Close};
    return true;
  }
  return inner_.NextEvent(event);
}

// A key as the window system sends it: the press, the text it types (a space), the release.
void BenchHost::PushKey(int scancode, int keycode) {
  PushSdlKey(SDL_Scancode(scancode), SDL_Keycode(keycode), keycode == SDLK_SPACE ? " " : nullptr);
}

void BenchHost::PresentFrame(const DisplayFrame& frame) {
  TakeSampleStarts();
  const int64_t now = inner_.NowNs();
  if (startNs_ < 0) {
    startNs_ = now;
    if (options_.latencyPresses == 0) WriteMarker("START.TXT", "start\n");
    if (options_.latencyPresses > 0) nextActionNs_ = now + 500'000'000;
  } else {
    ++frames_;
  }
  if (options_.latencyPresses > 0) Drive(frame);
  inner_.PresentFrame(frame);

  if (options_.latencyPresses > 0 || endedRun_ || closing_) return;
  const double seconds = double(now - startNs_) / 1e9;
  if (seconds < options_.runSeconds) return;
  char line[128];
  std::snprintf(line, sizeof line, "frames=%llu seconds=%.3f fps=%.2f\n",
                (unsigned long long)frames_, seconds, double(frames_) / seconds);
  WriteMarker("RESULT.TXT", line);
  std::fputs(line, stderr);
  // Idle while the harness reads the CPU time, then end as the close button does.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  closing_ = true;
}

// The latency run's steps, from what each frame shows of the cannon.
void BenchHost::Drive(const DisplayFrame& frame) {
  const int cannon = CannonX(frame);
  const int64_t now = inner_.NowNs();
  std::uniform_int_distribution<int64_t> stillFor(150'000'000, 450'000'000);
  if (stage_ != Stage::ToPlay && stage_ != Stage::Done && cannon < 0) {
    // The play screen is gone (the game was lost): the run ends with what it has.
    stage_ = Stage::Done;
    closing_ = true;
  }
  switch (stage_) {
    case Stage::ToPlay:
      if (cannon >= 0) {
        stage_ = Stage::Still;
        stillFrames_ = 0;
        nextActionNs_ = now + stillFor(random_);
      }
      break;
    case Stage::Still: stillFrames_ = cannon == lastCannon_ ? stillFrames_ + 1 : 0; break;
    case Stage::Pressed:
      if (!effectSeen_ && cannon != cannonAtPress_) {
        effectSeen_ = true;
        effectRetrace_ = frame.retraceIndex;
      }
      break;
    case Stage::Stopping:
      stillFrames_ = cannon == lastCannon_ ? stillFrames_ + 1 : 0;
      if (stillFrames_ >= 3) {
        stage_ = ++presses_ < options_.latencyPresses ? Stage::Still : Stage::Shooting;
        nextActionNs_ = now + stillFor(random_);
      }
      break;
    default: break;
  }
  lastCannon_ = cannon;
}

// The first frame that shows the cannon's step has reached the window.
void BenchHost::FrameShown(uint64_t retrace) {
  if (stage_ != Stage::Pressed || !effectSeen_ || retrace < effectRetrace_) return;
  keyLatenciesMs_.push_back(double(inner_.NowNs() - pressNs_) / 1e6);
  stage_ = Stage::Moving;
  std::uniform_int_distribution<int64_t> moveFor(30'000'000, 120'000'000);
  nextActionNs_ = inner_.NowNs() + moveFor(random_);
}

void BenchHost::StartSample(std::vector<uint8_t> samples, uint32_t rateHz) {
  TakeSampleStarts();
  if (const AudioMixer* mixer = inner_.Mixer()) samplesBegunBefore_ = mixer->SamplesBegun();
  sampleStartsNs_.push_back(inner_.NowNs());
  inner_.StartSample(std::move(samples), rateHz);
}

// A sample the device has begun to play since it was started: its start to that callback. Of two
// started before one callback, only the later is heard (it replaces the first, as on the card).
void BenchHost::TakeSampleStarts() {
  const AudioMixer* mixer = inner_.Mixer();
  if (!mixer || sampleStartsNs_.empty() || mixer->SamplesBegun() == samplesBegunBefore_) return;
  sampleLatenciesMs_.push_back(double(mixer->LastBeganNs() - sampleStartsNs_.back()) / 1e6);
  sampleStartsNs_.clear();
  samplesBegunBefore_ = mixer->SamplesBegun();
}

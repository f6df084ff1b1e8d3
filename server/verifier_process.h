#pragma once
// The verifier's child process: spindropper-verify started for one replay, under limits of CPU
// time, memory and wall time set on it before it has read a byte of the replay, with nothing but
// a pipe in and a pipe out. A replay is a stranger's input and the game keeps its state in its
// process, so each replay gets a process of its own; what comes back is read as strictly as the
// replay itself.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VerifierSettings {
  std::filesystem::path program;  // spindropper-verify
  std::filesystem::path dataFile;
  int cpuSeconds = 30;                       // RLIMIT_CPU
  int wallSeconds = 60;                      // then the child is killed
  uint64_t memoryBytes = uint64_t(1) << 30;  // RLIMIT_AS; 0: none (sanitizer builds)
  int maxGameMinutes = 180;
  // Called every keepAliveMs while the child plays (the worker holds its lease on); when it
  // answers false the child is killed and the verification interrupted.
  std::function<bool()> keepAlive;
  int keepAliveMs = 1000;
};

// An entry of the run as the verifier gave it.
struct VerifiedEntry {
  int ordinal = 0;
  int place = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int32_t rankingKey = 0;
  int64_t savedAtNs = 0;
  std::string timeText;            // "00:01.23"
  std::vector<uint8_t> nameBytes;  // code page 850
};

struct VerifierResult {
  enum class Kind : uint8_t {
    kVerified,
    kRejected,     // the replay does not stand, or took more than its limits: `reason`
    kInterrupted,  // no verdict, through no fault of the replay (the verifier could not start,
                   // or was killed from outside): the job is left for another try
  };
  Kind kind = Kind::kInterrupted;
  std::string reason;
  std::vector<VerifiedEntry> entries;
  int64_t cpuMs = 0;  // the child's CPU time, user and system
  int64_t wallMs = 0;
};

VerifierResult RunVerifier(const VerifierSettings& settings, std::string_view replay);

// Reads the verifier's output; a rejection with the reason when it is not what the verifier
// writes. Public for the tests.
VerifierResult ReadVerifierOutput(std::string_view output);

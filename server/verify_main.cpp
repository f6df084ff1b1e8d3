// spindropper-verify: plays one replay again as the world table does and says what it made.
//
//   spindropper-verify [--data SPINDRP.DAT] [--max-game-minutes N] [REPLAY]
//
// Reads the replay from the file, or from standard input, and prints one line for each entry the
// run put into the player's table, then the verdict:
//
//   entry 1 3 0 1 23 83 61234567890 00:01.23 414e4120202020202020
//         | |  \_____/  |  |           |        the name's code page 850 bytes in hexadecimal
//         | |  h  m  s  |  |           the time as the game shows it
//         | |           |  the game's time of the save, in nanoseconds from the start
//         | |           the game's ranking key of the time
//         | the place it took in the player's table
//         the entry's number in the run
//   verified 255            (the game's exit code)
//   rejected REASON
//
// Exit code 0 with a verdict, 2 when it could not look (no data file, a bad command line). The
// world table's server runs it as a child process for every replay, under limits of CPU, memory
// and time, and takes nothing from it but these lines. Once it has read the replay and the data
// file it confines itself to computing (sandbox.h).

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "replay/replay_format.h"
#include "server/program_files.h"
#include "server/sandbox.h"
#include "server/verification.h"

namespace {

constexpr std::size_t kMostReplayBytes = std::size_t(64) << 20;

void PrintUsage() {
  std::fputs(
      "usage: spindropper-verify [--data SPINDRP.DAT] [--max-game-minutes N] [REPLAY]\n"
      "  plays the replay (default: standard input) as the world table does and prints the\n"
      "  entries its games made and the verdict\n",
      stderr);
}

std::string ReadAll(std::istream& in) {
  std::string text;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, std::size_t(in.gcount()));
    if (text.size() > kMostReplayBytes) break;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataFile;
  std::filesystem::path replayFile;
  VerifyLimits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--data" && i + 1 < argc) {
      dataFile = argv[++i];
    } else if (argument == "--max-game-minutes" && i + 1 < argc) {
      const long minutes = std::strtol(argv[++i], nullptr, 10);
      if (minutes <= 0 || minutes > 24 * 60) {
        PrintUsage();
        return 2;
      }
      limits.maxGameNs = int64_t(minutes) * 60 * 1'000'000'000;
    } else if (argument == "--parent" && i + 1 < argc) {
      // Run by the server: ends with it, so that a killed server leaves no run behind.
      const long parent = std::strtol(argv[++i], nullptr, 10);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != pid_t(parent)) return 2;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage();
      return 0;
    } else if (!argument.empty() && argument[0] != '-' && replayFile.empty()) {
      replayFile = argument;
    } else {
      PrintUsage();
      return 2;
    }
  }
  if (dataFile.empty()) dataFile = DefaultDataFile();
  std::string error;
  const std::vector<uint8_t> data = ReadWholeFile(dataFile, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "spindropper-verify: %s\n", error.c_str());
    return 2;
  }

  std::string replay;
  if (replayFile.empty()) {
    replay = ReadAll(std::cin);
  } else {
    std::ifstream in(replayFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "spindropper-verify: cannot read %s\n", replayFile.c_str());
      return 2;
    }
    replay = ReadAll(in);
  }

  // Everything is read: from here on the process only computes and answers. The sanitizers'
  // run-time needs calls of its own (the leak check stops the threads to look at them).
#if !SPINDROPPER_SANITIZED
  if (std::string why; !kBuiltWithAddressSanitizer && !ConfineToComputing(&why)) {
    std::fprintf(stderr, "spindropper-verify: runs unconfined: %s\n", why.c_str());
  }
#endif
  const VerifyOutcome outcome = VerifyReplay(replay, data, limits);
  for (const RunEntry& entry : outcome.entries) {
    std::printf("entry %d %d %u %u %u %d %lld %s %s\n", entry.ordinal, entry.place,
                unsigned(entry.entry.hours), unsigned(entry.entry.minutes),
                unsigned(entry.entry.seconds), int(entry.rankingKey),
                static_cast<long long>(entry.savedAtNs), entry.timeText.c_str(),
                entry.entry.name.Empty() ? "-" : HexText(entry.entry.name.Bytes()).c_str());
  }
  if (outcome.verified) {
    std::printf("verified %d\n", outcome.exitCode);
  } else {
    std::string reason = outcome.reason;
    for (char& c : reason) {
      if (c == '\n' || c == '\r') c = ' ';
    }
    std::printf("rejected %s\n", reason.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 2;
}

/*
 * Gets a replay's text from a file or over the network, checks it, and plays it in an SDL window.
 * The replay is parsed and matched against the player's data file before the window's host is
 * built, so a refusal over either comes first. Each refusal prints one line and returns
 * kCannotWatchExitCode. The game then runs on a memory disk filled just before play; frame hashes
 * go to standard output, messages to standard error.
 */
#include "app/desktop/watch_replay.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "app/world/watched_replay.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/host/utf8_path.h"
#include "platform/services/file_places.h"
#include "platform/services/memory_files.h"
#include "replay/player.h"
#include "replay/world/world_client.h"
#include "resources/resource_file_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFetchTimeoutMs = 15'000;
// Exists only on the memory disk; the files are written under it and PlayWatched gets the same
// name.
constexpr const char* kWatchFolder = "/watch";

void Say(const std::string& line) { std::fprintf(stderr, "Spindropper: %s\n", line.c_str()); }

// The bytes of a file of at most `mostBytes`, or why there are none.
std::optional<std::string> ReadSmallFile(const fs::path& path, std::size_t mostBytes,
                                         std::string& problem) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    problem = Utf8Path(path) + ": not a file";
    return std::nullopt;
  }
  // When the size cannot be read, file_size with an error code gives the largest value instead of
  // throwing, so that file is refused here too. A file of exactly mostBytes passes.
  if (fs::file_size(path, error) > mostBytes) {
    problem = Utf8Path(path) + ": larger than a replay can be";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    problem = Utf8Path(path) + ": cannot be read";
    return std::nullopt;
  }
  return text;
}

// The replay's text from the file, the URL, or the world server by its id.
std::optional<std::string> ReplayText(const std::string& source, const DesktopSettings& settings,
                                      std::string& problem) {
  std::error_code error;
  // An existing file wins over a URL or id spelled the same; an error while looking counts as no
  // file.
  if (fs::exists(PathFromUtf8(source), error)) {
    return ReadSmallFile(PathFromUtf8(source), kLongestWorldReplayBytes, problem);
  }
  const std::string base = settings.world.empty() ? std::string() : WorldBase(settings.world);
  const std::optional<std::string> url = ReplayUrlFor(source, base);
  if (!url) {
    problem = source + ": no such file" +
              (settings.world.empty() ? std::string(", and no world table (--world) to ask")
                                      : std::string());
    return std::nullopt;
  }
  Say("fetching the replay " + *url);
  // With no world table set, the client is built on the replay's own URL.
  const WorldClient client(base.empty() ? *url : base);
  WorldAnswer<std::string> fetched =
      client.FetchText(*url, kLongestWorldReplayBytes, kFetchTimeoutMs);
  // A failed fetch leaves the value empty, which the caller takes as the sign to print the
  // problem.
  if (!fetched.value) problem = *url + ": " + fetched.error;
  return fetched.value;
}

}  // namespace

int WatchReplay(const std::string& source, const DesktopSettings& settings,
                const ProgramOptions& places) {
  std::string problem;
  const std::optional<std::string> text = ReplayText(source, settings, problem);
  if (!text) {
    Say("cannot watch " + problem);
    return kCannotWatchExitCode;
  }
  const ScriptParse parse = ParseScript(*text);
  if (!parse.Ok()) {
    Say("cannot watch " + source + ": " + parse.error);
    return kCannotWatchExitCode;
  }
  const fs::path dataFolder = FolderOfName(places, ResourceFile::kName);
  if (std::string mismatch = DataFileMismatch(parse.script, dataFolder); !mismatch.empty()) {
    Say("cannot watch " + source + ": " + mismatch);
    return kCannotWatchExitCode;
  }
  std::string dataProblem;
  // The limit is 16 << 20, that is 16,777,216 bytes.
  const std::optional<std::string> data = ReadSmallFile(
      FileOfNameIn(dataFolder, ResourceFile::kName), std::size_t(16) << 20, dataProblem);
  if (!data) {
    Say("cannot watch " + source + ": the data file " + dataProblem);
    return kCannotWatchExitCode;
  }

  SdlHostSettings hostSettings = settings.host;
  SdlHost host(hostSettings);
  if (!host.CanOpenDisplay()) {
    Say("cannot watch " + source + ": there is no display to show it on");
    return kCannotWatchExitCode;
  }
  WatchCallbacks callbacks;
  callbacks.onHash = [](uint64_t retrace, uint64_t hash) {
    std::printf("frame %llu %s\n", static_cast<unsigned long long>(retrace),
                HashText(hash).c_str());
    // Output to a pipe or file is buffered in blocks; flushing lets a reader see each hash as its
    // frame comes.
    std::fflush(stdout);
  };
  callbacks.onSpeedOrPause = [](bool paused, int speed) {
    Say(paused ? std::string("watching: paused (Space goes on)")
               : "watching at " + std::to_string(speed) + "x");
  };
  // The game's disk, in memory: the data file and the files the replay started with.
  MemoryFileSystem disk;
  disk.MakeFolder(kWatchFolder);
  disk.WriteFile(
      fs::path(kWatchFolder) / ResourceFile::kName,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data->data()), data->size()));
  for (const ScriptFile& file : parse.script.files) {
    // A file listed without bytes is not made, so the game does not find it on this disk.
    if (file.bytes) disk.WriteFile(fs::path(kWatchFolder) / file.name, *file.bytes);
  }
  Say("watching " + source + ": Space pauses, Right goes faster, Left slower, Esc ends");
  return PlayWatched(host, parse.script, kWatchFolder, &disk, callbacks);
}

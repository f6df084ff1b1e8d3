// The outbox's own rules, on every system: which names are runs, what is waiting, what goes where
// when the server answers, which leftovers go. What it asks of the system is outbox_system.h's.

#include "replay/world/outbox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "platform/host/utf8_path.h"
#include "replay/replay_format.h"
#include "replay/world/outbox_system.h"
#include "replay/world/world_client.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".replay";
// With the leading dot and the process number, run 0123456789abcdef written by process 4711 goes
// through ".0123456789abcdef.replay.new-4711", a name that Waiting passes over and RemoveLeftovers
// can take apart again.
constexpr const char* kNewInfix = ".new-";

// Exactly 16 digits, lower case only. The key becomes part of a file name, so this also keeps
// slashes and dots out of the path.
bool IsRunKey(std::string_view key) {
  return key.size() == 16 && key.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A file written anew beside the target, under a name of this program's.
std::optional<std::string> WriteWhole(const fs::path& target, std::string_view bytes) {
  // The process number keeps two programs that write the same run at once from sharing one
  // half-written file; the later rename wins.
  const fs::path fresh = target.parent_path() / ("." + Utf8Path(target.filename()) + kNewInfix +
                                                 std::to_string(outbox_system::ThisProcess()));
  return outbox_system::WriteWhole(target, fresh, bytes);
}

std::string NowText() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Makes the folder and those it is in, for the player alone.
std::optional<std::string> MakeFolder(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return std::nullopt;
  // Parents come first, since MakeOneFolder makes a single level. The recursion ends at a folder
  // that exists, at an empty parent (a relative path's first part) or at a root, which is its own
  // parent.
  if (!folder.parent_path().empty() && folder.parent_path() != folder) {
    if (auto problem = MakeFolder(folder.parent_path())) return problem;
  }
  if (auto problem = outbox_system::MakeOneFolder(folder)) return problem;
  // MakeOneFolder also passes when the name is already there, and that may be a plain file.
  if (!fs::is_directory(folder, error)) return Utf8Path(folder) + ": is not a folder";
  return std::nullopt;
}

}  // namespace

std::string RunKeyOfTicket(std::string_view ticket) {
  return HashText(Fnv1a64(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(ticket.data()), ticket.size())));
}

Outbox::Outbox(fs::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> Outbox::Keep(std::string_view runKey, std::string_view replay) {
  if (!IsRunKey(runKey)) return std::string("not a run's key: ") + std::string(runKey);
  if (auto problem = MakeFolder(folder_)) return problem;
  return WriteWhole(folder_ / (std::string(runKey) + kSuffix), replay);
}

std::vector<std::string> Outbox::Waiting() const {
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code error;
  // With the error code given, a folder that is missing yields an empty list instead of an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = Utf8Path(entry.path().filename());
    // 16 digits and 7 characters of suffix: 23 in all, which leaves out sent.log, writes under way
    // and lock files.
    if (name.size() != 16 + std::strlen(kSuffix) || !name.ends_with(kSuffix)) continue;
    const std::string key = name.substr(0, 16);
    if (!IsRunKey(key) || !entry.is_regular_file(error)) continue;
    found.emplace_back(entry.last_write_time(error), key);
  }
  // The pairs sort by time and then by key, so equal times still give a fixed order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> keys;
  for (auto& [time, key] : found) keys.push_back(std::move(key));
  return keys;
}

std::optional<Outbox::Taken> Outbox::Take(const std::string& runKey, std::string* problem) const {
  if (problem) problem->clear();
  if (!IsRunKey(runKey)) return std::nullopt;
  Taken taken;
  taken.runKey_ = runKey;
  taken.path_ = folder_ / (runKey + kSuffix);
  // On failure `taken` is destroyed here, and its destructor closes whatever OpenLocked had
  // opened, the lock with it.
  if (!OpenLocked(taken, problem)) return std::nullopt;
  return taken;
}

void Outbox::Stored(Taken& taken, std::string_view replayId) {
  // A newer replay of the run stays waiting for its own turn; the line in the log is written
  // either way.
  if (StillTheSame(taken)) outbox_system::Remove(taken.path_);
  const std::string line = NowText() + " stored as replay " +
                           (replayId.empty() ? std::string("(no id)") : std::string(replayId)) +
                           " run " + taken.runKey_ + "\n";
  outbox_system::Append(folder_ / "sent.log", line);
}

void Outbox::Refused(Taken& taken, std::string_view reason) {
  const fs::path refused = folder_ / "refused";
  if (MakeFolder(refused)) return;
  // The reason goes first: when it can't be written the replay stays in the outbox, and one moved
  // to refused/ has its reason beside it.
  if (WriteWhole(refused / (taken.runKey_ + ".reason"), std::string(reason) + "\n")) return;
  if (!StillTheSame(taken)) return;
  outbox_system::MoveOver(taken.path_, refused / (taken.runKey_ + kSuffix));
}

void Outbox::RemoveLeftovers() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder_, error)) {
    const std::string name = Utf8Path(entry.path().filename());
    // The infix searched for is ".replay.new-", so the process number starts 12 characters after
    // its beginning.
    const std::size_t infix = name.find(std::string(kSuffix) + kNewInfix);
    if (name.size() < 2 || name[0] != '.' || infix == std::string::npos) continue;
    // A write under way in a program still running is its own: only a dead one's is left over.
    const std::string pid = name.substr(infix + std::strlen(kSuffix) + std::strlen(kNewInfix));
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long process = std::strtoul(pid.c_str(), nullptr, 10);
    // 0 is left out of the question because POSIX's kill takes it for the caller's whole process
    // group, which would count as running.
    if (process > 0 && outbox_system::ProcessRuns(process)) continue;
    fs::remove(entry.path(), error);
  }
}

Outbox::Taken::~Taken() {
  if (descriptor_ >= 0) outbox_system::Close(descriptor_);
}

Outbox::Taken::Taken(Taken&& other) noexcept { *this = std::move(other); }

Outbox::Taken& Outbox::Taken::operator=(Taken&& other) noexcept {
  if (this == &other) return *this;
  // The lock held so far is given up before the other's is taken over.
  if (descriptor_ >= 0) outbox_system::Close(descriptor_);
  runKey_ = std::move(other.runKey_);
  replay_ = std::move(other.replay_);
  path_ = std::move(other.path_);
  descriptor_ = other.descriptor_;
  device_ = other.device_;
  inode_ = other.inode_;
  // Without this both destructors would close the same number, which by then might belong to
  // another file.
  other.descriptor_ = -1;
  return *this;
}

#pragma once
// What the outbox (outbox.h) asks of the system it runs on, beside the outbox's own rules
// (outbox.cpp): POSIX's calls (outbox_posix.cpp) or Windows' (outbox_windows.cpp), as the build
// picks. Each failure is the path and the system's words for it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace outbox_system {

// Makes the one folder, for the player alone, the folder it is in being there; a folder already
// there is no failure.
std::optional<std::string> MakeOneFolder(const std::filesystem::path& folder);

// The file written anew in one step: `fresh` beside it, flushed, renamed over it, the rename
// made to last. Nothing of it is left when a step fails.
std::optional<std::string> WriteWhole(const std::filesystem::path& target,
                                      const std::filesystem::path& fresh, std::string_view bytes);

// The line added at the file's end (the file made when missing); nothing said when it fails.
void Append(const std::filesystem::path& file, std::string_view line);

// The file taken out, or moved in place of `to`, the change made to last; false when it was not.
bool Remove(const std::filesystem::path& path);
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);

// This program's process number, and whether a process of the number runs.
unsigned long ThisProcess();
bool ProcessRuns(unsigned long process);

// Gives back a taken replay's open file.
void Close(int descriptor);

}  // namespace outbox_system

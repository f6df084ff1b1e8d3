#pragma once
// A new empty file, made only when nothing has the name yet, so that two screenshots of the same
// second never write over each other: the system's own exclusive create (new_file_posix.cpp,
// new_file_windows.cpp, as the build picks).

#include <filesystem>

// True when it made the file; otherwise `error` is the C library's error number (EEXIST when the
// name was taken).
bool CreateNewFile(const std::filesystem::path& path, int& error);

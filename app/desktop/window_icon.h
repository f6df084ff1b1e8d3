#pragma once
// The window's icon: the 64-pixel icon that the build draws from the data file's spider, the same
// as the desktop's menu shows.

#include <cstdint>
#include <span>

inline constexpr int kWindowIconSize = 64;

// kWindowIconSize x kWindowIconSize pixels of red, green, blue and alpha.
std::span<const uint8_t> WindowIcon();

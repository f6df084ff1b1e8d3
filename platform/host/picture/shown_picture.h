#pragma once
// The frame as a window of a given size shows it: the 320x200 palette indices and 6-bit DAC
// colours scaled by the picture's own pass (picture_scaler.h), as rows of 8-bit red, green and
// blue, black bars included. The screenshot's 1280x960 picture is one.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/picture/picture_scaler.h"

// width * height * 3 bytes; empty for a frame of fewer than 64000 pixels or an empty size.
std::vector<uint8_t> ShownPicture(std::span<const uint8_t> pixels, std::span<const uint8_t> palette,
                                  ScalingMode mode, int width, int height);

#include "app/desktop/window_icon.h"

namespace {

// Written by spindropper-icons at build time.
constexpr uint8_t kPixels[] = {
#include "window-icon.inc"
};
static_assert(sizeof kPixels == kWindowIconSize * kWindowIconSize * 4);

}  // namespace

std::span<const uint8_t> WindowIcon() { return kPixels; }

#pragma once
// A picture of the art for judging it by eye: the game's screens put together from the sprites,
// fonts and palette as the game draws them, then every sprite, both fonts' glyphs and the palette,
// all at three times their size.

#include <string>

#include "tools/data_builder/data_file.h"

// The credit line of the title as the default build shows it.
constexpr const char* kPreviewCreditText = "(C) 2026 Spindropper developers";

// Writes the preview as a PNG file; throws std::runtime_error when it cannot be written.
void WritePreview(const GameArt& art, const std::string& pngPath);

// spindropper-contact-sheet DATAFILE OUT.png: one picture of everything a data file gives the game,
// drawn by the game's own sprite and text code: every sprite at its own size (and the small ones
// enlarged), all 93 glyphs of both fonts, and the game's texts with their accents, enlarged 3x on
// the colours they are drawn on in the game.
//
// The data file is loaded under the virtual host by the start-up's own loader (data_file_run.h), so
// that the sprites and fonts live in the emulated heap as in the game; a file the game could not
// load gives no picture.

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/sprites.h"
#include "platform/host/picture/png_image.h"
#include "text/draw_text.h"
#include "text/fonts.h"
#include "tools/data_file_run.h"

namespace {

constexpr int kSheetWidth = 1000;
constexpr int kMargin = 10;
constexpr int kTextScale = 3;

// Colours the game draws its texts on.
constexpr uint8_t kBlack = 0;
constexpr uint8_t kPanelColour = 18;
constexpr uint8_t kCurtainColour = 22;
constexpr uint8_t kFirstBandColour = 16;
constexpr uint8_t kLastBandColour = 23;

// A paletted picture that grows downwards as things are put on it.
class Sheet {
 public:
  explicit Sheet(uint8_t background) : background_(background) {}

  int Height() const { return height_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

  void Put(int x, int y, uint8_t value) {
    if (x < 0 || x >= kSheetWidth || y < 0) return;
    Grow(y + 1);
    pixels_[std::size_t(y) * kSheetWidth + std::size_t(x)] = value;
  }
  // A region of a page, each pixel scale x scale.
  void PutRegion(int x, int y, Page page, int left, int top, int width, int height, int scale) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        const uint8_t value =
            page[std::size_t(top + row) * kPageWidth + std::size_t(left + column)];
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            Put(x + column * scale + dx, y + row * scale + dy, value);
          }
        }
      }
    }
  }
  void Grow(int height) {
    if (height <= height_) return;
    pixels_.resize(std::size_t(height) * kSheetWidth, background_);
    height_ = height;
  }

 private:
  uint8_t background_;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
};

struct ContactSheetState {
  std::filesystem::path outputPath;
  bool written = false;
  std::string error;
  // The scratch page on which each piece is drawn before it goes onto the sheet.
  std::array<uint8_t, kPageBytes> scratchBytes{};
};

ContactSheetState state;

Page Scratch(uint8_t colour) {
  state.scratchBytes.fill(colour);
  return Page(state.scratchBytes);
}

// The brightest and the darkest colour of the palette, for labels and the sheet's background.
uint8_t PaletteExtreme(const PaletteTable& palette, bool brightest) {
  int best = 0;
  int bestSum = brightest ? -1 : 1000;
  for (int index = 0; index < 256; ++index) {
    const int sum = palette[3 * index] + palette[3 * index + 1] + palette[3 * index + 2];
    if (brightest ? sum > bestSum : sum < bestSum) {
      best = index;
      bestSum = sum;
    }
  }
  return uint8_t(best);
}

// A label in the small font, enlarged twice, on the sheet's background. Returns its height.
int Label(Sheet& sheet, int x, int y, const ShortText& text, uint8_t ink, uint8_t background) {
  const FontSlot& font = FontSlotAt(1);
  Page page = Scratch(background);
  DrawText(0, int16_t(font.accentOffset), text, 1, page, 1, 0, 0);
  // The small font's glyph pixels are its own colours; labels are recoloured to one ink.
  for (uint8_t& byte : state.scratchBytes) byte = byte == background ? background : ink;
  const int width = std::min<int>(kPageWidth, int(text.Length()) * (font.width + 1));
  const int height = font.height + font.accentOffset * 2;
  sheet.PutRegion(x, y, page, 0, 0, width, height, 2);
  return height * 2;
}

// The part of the scratch page that differs from its background, with a small border.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom excluded
};
Box DrawnBox(uint8_t background, int border) {
  Box box{kPageWidth, kPageHeight, 0, 0};
  for (int row = 0; row < kPageHeight; ++row) {
    for (int column = 0; column < kPageWidth; ++column) {
      if (state.scratchBytes[std::size_t(row) * kPageWidth + std::size_t(column)] == background)
        continue;
      box.left = std::min(box.left, column);
      box.top = std::min(box.top, row);
      box.right = std::max(box.right, column + 1);
      box.bottom = std::max(box.bottom, row + 1);
    }
  }
  if (box.right == 0) return Box{0, 0, 8, 8};
  box.left = std::max(0, box.left - border);
  box.top = std::max(0, box.top - border);
  box.right = std::min(kPageWidth, box.right + border);
  box.bottom = std::min(kPageHeight, box.bottom + border);
  return box;
}

struct GameText {
  const char* label = "";
  ShortText text;
  uint8_t slot = 1;
  int16_t spacing = 1;
  uint8_t colour = 0;  // the colour offset
  uint8_t background = kBlack;
};

void ComposeSheet(const PaletteTable& palette,
                  const std::array<Sprite, SpriteSlot::kCount>& sprites) {
  const uint8_t background = PaletteExtreme(palette, false);
  const uint8_t ink = PaletteExtreme(palette, true);
  Sheet sheet(background);
  int y = kMargin;

  // The sprites at their own size, drawn opaque (the transparent colour shows as colour 0) and
  // transparent over the panel colour.
  y += Label(sheet, kMargin, y, "SPRITES 1X: OPAQUE, THEN TRANSPARENT OVER COLOUR 18", ink,
             background) +
       4;
  const char* const roles[SpriteSlot::kCount] = {"SPIDER 1", "SPIDER 2", "CANNON",  "FIRE 2",
                                                 "FIRE 3",   "FIRE 4",   "SHOT 1",  "SHOT 2",
                                                 "LOGO 1",   "LOGO 2",   "BACKDROP"};
  int x = kMargin;
  int rowHeight = 0;
  for (int slot = 0; slot < SpriteSlot::kCount; ++slot) {
    const Sprite& sprite = sprites[std::size_t(slot)];
    const int width = std::min<int>(SpriteWidth(sprite), kPageWidth);
    const int height = std::min<int>(SpriteHeight(sprite), kPageHeight);
    const std::string label = std::to_string(slot) + " " + roles[slot] + " " +
                              std::to_string(SpriteWidth(sprite)) + "X" +
                              std::to_string(SpriteHeight(sprite));
    const int boxWidth = std::max(2 * width + 6, int(label.size()) * 12);
    if (x + boxWidth > kSheetWidth - kMargin) {
      x = kMargin;
      y += rowHeight + 8;
      rowHeight = 0;
    }
    const int labelHeight = Label(sheet, x, y, ShortText(label), ink, background);
    Page page = Scratch(kBlack);
    PutSpriteOpaque(0, 0, sprite, page);
    sheet.PutRegion(x, y + labelHeight + 2, page, 0, 0, width, height, 1);
    page = Scratch(kPanelColour);
    PutSprite(0, 0, sprite, page);
    sheet.PutRegion(x + width + 6, y + labelHeight + 2, page, 0, 0, width, height, 1);
    rowHeight = std::max(rowHeight, labelHeight + 2 + height);
    x += boxWidth + 16;
  }
  y += rowHeight + 16;

  // The small sprites enlarged, to judge their pixels.
  y +=
      Label(sheet, kMargin, y, "SMALL SPRITES 4X, TRANSPARENT OVER COLOUR 18", ink, background) + 4;
  x = kMargin;
  rowHeight = 0;
  for (int slot = SpriteSlot::kSpider1; slot <= SpriteSlot::kShot2; ++slot) {
    const Sprite& sprite = sprites[std::size_t(slot)];
    const int width = std::min<int>(SpriteWidth(sprite), 60);
    const int height = std::min<int>(SpriteHeight(sprite), 60);
    Page page = Scratch(kPanelColour);
    PutSprite(1, 1, sprite, page);
    sheet.PutRegion(x, y, page, 0, 0, width + 2, height + 2, 4);
    x += (width + 2) * 4 + 12;
    rowHeight = std::max(rowHeight, (height + 2) * 4);
  }
  y += rowHeight + 16;

  // Both fonts, all 93 glyphs, 3x, on black, as many a row as fit.
  for (const uint8_t slot : {uint8_t(1), uint8_t(2)}) {
    const FontSlot& font = FontSlotAt(slot);
    const std::string label = "FONT " + std::to_string(slot) + " " + font.tag.Utf8() +
                              ", ACCENT OFFSET " + std::to_string(font.accentOffset) +
                              ", CODES 32 TO 124";
    y += Label(sheet, kMargin, y, ShortText(label), ink, background) + 4;
    const std::span<const uint8_t> glyphs = GlyphBlock(slot);
    const int cellWidth = font.width + 2;
    const int cellHeight = font.height + 2;
    const int scale = kTextScale;
    const int glyphsPerRow = std::clamp((kSheetWidth - 2 * kMargin) / (cellWidth * scale), 1, 31);
    for (int index = 0; index < kGlyphCount; ++index) {
      Page page = Scratch(kBlack);
      DrawGlyph(1, 1, glyphs.subspan(std::size_t(index) * font.glyphBytes, font.glyphBytes), page,
                font.width, font.height, font.glyphBytes, 0);
      const int column = index % glyphsPerRow;
      const int row = index / glyphsPerRow;
      sheet.PutRegion(kMargin + column * cellWidth * scale, y + row * cellHeight * scale, page, 0,
                      0, cellWidth, cellHeight, scale);
    }
    y += ((kGlyphCount + glyphsPerRow - 1) / glyphsPerRow) * cellHeight * scale + 14;
  }

  // The game's texts, 3x, each on the colour it is drawn on.
  std::vector<GameText> texts = {
      {"HIGH SCORE, PLACE WON (BAND 17)", "VOC^E FICOU NA 01 POSIC,{AO!!! ", 1, 1, 0, 17},
      {"PANEL (COLOUR 18)", "TEMPO: 00:00.00  LEVEL:01  N.TIROS:01   ARANHAS :00", 1, 1, 0,
       kPanelColour},
      {"READY BANNER, OFFSET 12 (BLACK)", "PRONTO?", 2, 1, 12, kBlack},
      {"GAME OVER (CURTAIN 22)", "GAME OVER", 2, -6, 0, kCurtainColour},
      {"QUIT QUESTION (BLACK)", "Quer mesmo parar?", 2, -6, 0, kBlack},
      {"QUIT ANSWER (BLACK)", "      (S/N)      ", 2, -6, 0, kBlack},
      {"HIGH SCORE HEADING, OFFSET 12 (BLACK)", "Tabela de Recordes", 2, -9, 12, kBlack},
  };
  for (uint8_t offset = 4; offset <= 11; ++offset) {
    texts.push_back({"TITLE PROMPT (BLACK)", "PRESS.<ENTER>", 1, 1, offset, kBlack});
  }
  texts.push_back({"READY PROMPT (BLACK)", "PRESSIONE <ENTER> PARA JOGAR", 1, 1, 0, kBlack});
  texts.push_back({"NAME ENTRY (BAND 17)", "ENTRE COM O SEU NOME : ", 1, 1, 0, 17});
  for (uint8_t band = kLastBandColour; band >= kFirstBandColour; --band) {
    texts.push_back({"HIGH SCORE ROW (BAND)", "01: ANONIMO    - 00:00.55", 1, 1, 0, band});
  }

  for (const GameText& text : texts) {
    const FontSlot& font = FontSlotAt(text.slot);
    std::string label = text.label;
    if (std::string(text.label) == "TITLE PROMPT (BLACK)") {
      label = "TITLE PROMPT, OFFSET " + std::to_string(text.colour) + " (BLACK)";
    } else if (std::string(text.label) == "HIGH SCORE ROW (BAND)") {
      label = "HIGH SCORE ROW (BAND " + std::to_string(text.background) + ")";
    }
    y += Label(sheet, kMargin, y, ShortText(label), ink, background) + 2;
    Page page = Scratch(text.background);
    const int16_t top = int16_t(font.accentOffset + 2);
    DrawText(2, top, text.text, text.slot, page, text.spacing, 0, text.colour);
    // The whole height of the cells with room for accents and cedillas; the width as drawn.
    Box box = DrawnBox(text.background, 2);
    box.top = 0;
    box.bottom = std::min(kPageHeight, top + font.height + font.accentOffset + 2);
    box.left = 0;
    const int width = std::min(box.right, (kSheetWidth - 2 * kMargin) / kTextScale);
    sheet.PutRegion(kMargin, y, page, box.left, box.top, width, box.bottom - box.top, kTextScale);
    y += (box.bottom - box.top) * kTextScale + 8;
  }
  sheet.Grow(y + kMargin);

  const PalettedImage image{kSheetWidth, sheet.Height(), sheet.Pixels(), palette};
  state.written = WritePng(state.outputPath, image, 1, &state.error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: spindropper-contact-sheet DATAFILE OUT.png\n");
    return 2;
  }
  state.outputPath = std::filesystem::absolute(argv[2]);
  const std::string failed = DrawFromDataFile(
      argv[1], [](const LoadedResources& loaded) { ComposeSheet(loaded.palette, loaded.sprites); });
  if (!failed.empty() || !state.written) {
    std::fprintf(stderr, "contact sheet: %s\n", (failed.empty() ? state.error : failed).c_str());
    return 1;
  }
  return 0;
}

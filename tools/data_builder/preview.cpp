/*
 * Composes sample screens from the game's art and writes them, with the palette, sprites and
 * glyphs, as one PNG. Screens builds each screen as a Page of palette indices; WritePreview copies
 * the pages onto a Sheet, where indices become RGB, draws the rest straight onto it and calls
 * Write last, since later drawing would not reach the file. Drawing order decides what is visible:
 * later pixels replace earlier ones, while index 0 in sprites and text is skipped unless the
 * scaled drawing is asked to be opaque. Page and Sheet both clip at their edges, so callers may
 * pass positions partly or wholly outside.
 */
#include "tools/data_builder/preview.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Applied only while writing the file; all positions and sizes on the sheet are in unscaled
// pixels.
constexpr int kScale = 3;
constexpr int kPageWidth = 320;
constexpr int kPageHeight = 200;
// Pixels by which DrawText raises an accent or lowers a cedilla, one value for each font.
constexpr int kSmallAccentOffset = 2;
constexpr int kLargeAccentOffset = 4;

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
};

// The sheet behind the pictures, so that black and transparent parts stand out.
constexpr Rgb kSheetColour{72, 72, 80};
constexpr Rgb kCellColour{100, 100, 110};

Rgb ToRgb(const PaletteEntry& entry) {
  // The adapter's 6-bit intensities widened to 8 bits as the port shows them.
  auto widen = [](uint8_t value) { return static_cast<uint8_t>((value << 2) | (value >> 4)); };
  // Shifting alone would stop at 252. Repeating the top two bits at the bottom takes 63 to 252 + 3
  // = 255, keeps 0 at 0 and makes 32 into 130.
  return Rgb{widen(entry.red), widen(entry.green), widen(entry.blue)};
}

// 320x200 palette indices, as a page of the game.
struct Page {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPageWidth * kPageHeight, 0);

  // Without the test on x, a pixel past the right edge would land at the left of the next row: x
  // 320 in row 0 has the same offset as x 0 in row 1.
  void Put(int x, int y, uint8_t colour) {
    if (x >= 0 && x < kPageWidth && y >= 0 && y < kPageHeight) pixels[y * kPageWidth + x] = colour;
  }
  void Fill(uint8_t colour) { std::fill(pixels.begin(), pixels.end(), colour); }
};

void PutSprite(const SpriteArt& sprite, int x, int y, Page& page) {
  for (int row = 0; row < sprite.height; ++row) {
    for (int column = 0; column < sprite.width; ++column) {
      const uint8_t value = sprite.pixels[static_cast<std::size_t>(row * sprite.width + column)];
      if (value != 0) page.Put(x + column, y + row, value);
    }
  }
}

// The title's zoom in its last frame: 8.8 fixed-point steps, the first row one step in.
void PutSpriteScaled(const SpriteArt& sprite, int x, int y, int targetWidth, int targetHeight,
                     bool transparent, Page& page) {
  // 256 stands for one source pixel. Dividing before the multiplication by 4 rounds the step down
  // to a multiple of 4, that is 1/64 pixel. An unchanged width gives 64 * 4 = 256, exactly one
  // source column for each target column. The target width must not be 0.
  const unsigned columnStep = (64u * static_cast<unsigned>(sprite.width) /
                               static_cast<unsigned>(targetWidth)) * 4u;
  // Needs a target height of at least 2, because the divisor is one less. A sprite 101 high drawn
  // to 51 gives 64 * 100 / 50 = 128, times 4 = 512, or two source rows a step.
  const unsigned rowStep = (64u * static_cast<unsigned>(sprite.height - 1) /
                            static_cast<unsigned>(targetHeight - 1)) * 4u;
  unsigned rowAccumulator = 0;
  for (int row = 0; row < targetHeight - 1; ++row) {
    // The step is added before the row is read, while columns are read before their step. With a
    // step of 512 the rows taken are 2, 4, 6 and so on, so source row 0 is not drawn. The mask
    // keeps the accumulator to 16 bits, so it wraps after 256 source rows.
    rowAccumulator = (rowAccumulator + rowStep) & 0xFFFFu;
    const int sourceRow = static_cast<int>(rowAccumulator >> 8);
    unsigned columnAccumulator = 0;
    for (int column = 0; column < targetWidth; ++column) {
      const int sourceColumn = static_cast<int>(columnAccumulator >> 8);
      columnAccumulator = (columnAccumulator + columnStep) & 0xFFFFu;
      if (sourceRow >= sprite.height || sourceColumn >= sprite.width) continue;
      const uint8_t value =
          sprite.pixels[static_cast<std::size_t>(sourceRow * sprite.width + sourceColumn)];
      if (!transparent || value != 0) page.Put(x + column, y + row, value);
    }
  }
}

struct PreviewFont {
  // Must be set before the font is given to DrawText, which dereferences it at once.
  const FontArt* art = nullptr;
  int accentOffset = 0;
};

// These five codes act as marks over the next letter, so text drawn with DrawText cannot show them
// as ordinary characters in cells of their own.
bool IsAccent(uint8_t code) {
  return code == '\'' || code == '^' || code == '`' || code == '{' || code == '|';
}

// Text as the game draws it: an accent is drawn raised by the accent offset in the cell of the
// letter after it and takes no cell; a comma after C or c is a cedilla, drawn lowered under the C.
void DrawText(int x, int y, std::string_view text, const PreviewFont& font, int spacing,
              int colourOffset, Page& page) {
  const FontArt& art = *font.art;
  uint8_t previous = 0;
  for (char character : text) {
    const auto code = static_cast<uint8_t>(character);
    const bool accent = IsAccent(code);
    const bool cedilla = code == ',' && (previous == 'C' || previous == 'c');
    // Taken back once the mark is drawn, so that the letter itself stands on the normal line.
    if (accent) y -= font.accentOffset;
    if (cedilla) {
      // Steps back into the cell of the C just drawn. The usual advance after drawing then returns
      // x to where it was, so the cedilla takes no width.
      x -= art.cellWidth + spacing;
      y += font.accentOffset;
    }
    // A code outside the font draws nothing but still advances x below, leaving a gap one cell
    // wide.
    if (code >= kFirstGlyphCode && code <= kLastGlyphCode) {
      for (int row = 0; row < art.cellHeight; ++row) {
        for (int column = 0; column < art.cellWidth; ++column) {
          const uint8_t value = art.Pixel(code, column, row);
          // The offset is added after the test for 0, so it shifts the colours of a glyph without
          // filling its background.
          if (value != 0) page.Put(x + column, y + row, static_cast<uint8_t>(value + colourOffset));
        }
      }
    }
    // A negative spacing makes neighbouring cells overlap: with a cell 16 wide and spacing -6,
    // letters start 10 pixels apart. Skipping value 0 keeps the overlap from erasing the letter
    // before.
    x += art.cellWidth + spacing;
    if (accent) {
      // Undoes the advance, so the following letter is drawn in the same cell as its accent. In
      // "VOC^E" the mark and the E share the fourth cell.
      x -= art.cellWidth + spacing;
      y += font.accentOffset;
    }
    // Nothing further along the line could be visible. Leaving before the cedilla's y is restored
    // does no harm, as x and y are copies belonging to this call.
    if (x > 319) return;
    if (cedilla) y -= font.accentOffset;
    previous = code;
  }
}

class Sheet {
 public:
  Sheet(int width, int height, const Palette& palette)
      : width_(width), height_(height), palette_(palette),
        pixels_(static_cast<std::size_t>(width * height), kSheetColour) {}

  void PutRgb(int x, int y, Rgb colour) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) {
      pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
    }
  }
  void PutIndex(int x, int y, uint8_t index) { PutRgb(x, y, ToRgb(palette_[index])); }
  void FillRgb(int x, int y, int width, int height, Rgb colour) {
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) PutRgb(x + column, y + row, colour);
    }
  }
  void PutPage(int x, int y, const Page& page) {
    for (int row = 0; row < kPageHeight; ++row) {
      for (int column = 0; column < kPageWidth; ++column) {
        PutIndex(x + column, y + row, page.pixels[static_cast<std::size_t>(row * kPageWidth + column)]);
      }
    }
  }
  void PutSpriteOnSheet(int x, int y, const SpriteArt& sprite) {
    for (int row = 0; row < sprite.height; ++row) {
      for (int column = 0; column < sprite.width; ++column) {
        const uint8_t value = sprite.pixels[static_cast<std::size_t>(row * sprite.width + column)];
        if (value != 0) PutIndex(x + column, y + row, value);
      }
    }
  }

  void Write(const std::string& path) const;

 private:
  int width_ = 0;
  int height_ = 0;
  // Held by reference, so the palette has to outlive the sheet.
  const Palette& palette_;
  std::vector<Rgb> pixels_;
};

void Sheet::Write(const std::string& path) const {
  // Closes the file on every way out, including the exceptions below; the deleter is not run for a
  // null pointer.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error(path + ": cannot be written");
  // With no error callbacks given, libpng reports a failure by jumping to the setjmp point below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not start");
  }
  // Created before setjmp, so a jump back from libpng does not skip its destructor; the throw then
  // releases it normally.
  std::vector<png_byte> row(static_cast<std::size_t>(width_ * kScale * 3));
  // Reached a second time, with a nonzero result, when a libpng call below fails. The libpng
  // structures are freed here because no destructor owns them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error(path + ": libpng failed to write it");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width_ * kScale),
               static_cast<png_uint_32>(height_ * kScale), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Rgb colour = pixels_[static_cast<std::size_t>(y * width_ + x)];
      for (int repeat = 0; repeat < kScale; ++repeat) {
        // Each sheet pixel fills three output pixels of three bytes. For x 10 the copies start at
        // bytes 90, 93 and 96.
        const auto at = static_cast<std::size_t>((x * kScale + repeat) * 3);
        row[at] = colour.red;
        row[at + 1] = colour.green;
        row[at + 2] = colour.blue;
      }
    }
    // libpng takes one output row a call, so the same row is handed over three times to match the
    // height in the header.
    for (int repeat = 0; repeat < kScale; ++repeat) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

// The screens of the game, each put together as the game composes it.
struct Screens {
  // Must stay ahead of the fonts, whose initialisers take addresses inside it. The art has to
  // outlive this object.
  const GameArt& art;
  PreviewFont small{&art.smallFont, kSmallAccentOffset};
  PreviewFont large{&art.largeFont, kLargeAccentOffset};

  const SpriteArt& Sprite(int slot) const { return art.sprites[static_cast<std::size_t>(slot)]; }

  Page Play() const {
    Page page;
    PutSprite(Sprite(10), 0, 0, page);
    // Three of the seventeen spiders are at 175, the height at which the cannon is drawn, which
    // agrees with the count of 03 in the status line.
    constexpr std::array<int, 17> kSpiderY = {0,  12, 40, 75,  20, 175, 3,   96, 60,
                                              130, 8,  175, 44, 18, 150, 70, 175};
    for (int spider = 0; spider < 17; ++spider) {
      const int threadX = 16 + 18 * spider;
      // The thread goes first so that the spider covers its lower end. Spider 0 has its thread at
      // x 16 and its sprite at x 7; each further one lies 18 pixels to the right.
      for (int y = 0; y <= kSpiderY[static_cast<std::size_t>(spider)]; ++y) page.Put(threadX, y, 2);
      PutSprite(Sprite(spider % 2), 7 + 18 * spider, kSpiderY[static_cast<std::size_t>(spider)],
                page);
    }
    constexpr int kCannonX = 151;
    PutSprite(Sprite(6), kCannonX, 157, page);  // a shot just leaving the barrel
    PutSprite(Sprite(7), 60, 100, page);
    PutSprite(Sprite(6), 240, 40, page);
    PutSprite(Sprite(2), kCannonX, 175, page);
    PutSprite(Sprite(4), 40, 175, page);
    // The band is filled after the sprites and before the status text, so it covers whatever
    // reaches below row 192 and the text stays on top.
    for (int y = 193; y < 200; ++y) {
      for (int x = 0; x < kPageWidth; ++x) page.Put(x, y, 18);
    }
    DrawText(2, 194, "TEMPO: 00:02.37  LEVEL:01  N.TIROS:01   ARANHAS :03", small, 1, 0, page);
    return page;
  }

  Page Title() const {
    Page page;
    const SpriteArt& first = Sprite(8);
    // The target width is the sprite's own, so only the height is scaled. This sprite is opaque
    // and its 0 pixels are written too; the next one is transparent and lets it show through.
    PutSpriteScaled(first, 35, 15, first.width, FinalZoomHeight(first.width, first.height), false,
                    page);
    const SpriteArt& second = Sprite(9);
    PutSpriteScaled(second, 65, 35 + second.width / 3, second.width,
                    FinalZoomHeight(second.width, second.height), true, page);
    DrawText(5, 180, kPreviewCreditText, small, 1, 0, page);
    // The colour offset works out as 4 + 3 = 7, one of the eight that Texts shows from 4 to 11.
    DrawText(120, 104, "PRESS.<ENTER>", small, 1, 4 + 120 / 32, page);
    return page;
  }

  Page Quit() const {
    // The question is drawn over a complete play screen, which stays visible around the letters.
    Page page = Play();
    DrawText(35, 70, "Quer mesmo parar?", large, -6, 0, page);
    DrawText(35, 90, "      (S/N)      ", large, -6, 0, page);
    return page;
  }

  Page GameOver() const {
    Page page;
    page.Fill(22);
    DrawText(90, 80, "GAME OVER", large, -6, 0, page);
    return page;
  }

  Page Ready() const {
    Page page;
    DrawText(25, 80, "PRONTO?", large, 0, 12, page);
    DrawText(15, 180, "PRESSIONE <ENTER> PARA JOGAR", small, 1, 0, page);
    return page;
  }

  Page HighScores() const {
    Page page;
    DrawText(55, 1, "Tabela de Recordes", large, -9, 12, page);
    // Bands of 25 rows, darker or lighter as the palette has them: rows 22 to 24 get index 23,
    // rows 25 to 49 get 22, and the last rows, from 175, get 16. Column 0 is left at index 0. The
    // table is drawn afterwards, on top.
    for (int y = 22; y < 200; ++y) {
      for (int x = 1; x < kPageWidth; ++x) page.Put(x, y, static_cast<uint8_t>(23 - y / 25));
    }
    constexpr std::array<const char*, 10> kRows = {
        "01: ANONIMO    - 00:00.55", "02: Joana     - 00:00.49", "03: ANONIMO    - 00:00.43",
        "04: Mr. Zap!   - 00:00.37", "05: ANONIMO    - 00:00.31", "06: ANONIMO    - 00:00.25",
        "07: ANONIMO    - 00:00.19", "08: ANONIMO    - 00:00.13", "09: ANONIMO    - 00:00.07",
        "10: ANONIMO    - 00:00.01"};
    for (int place = 1; place <= 10; ++place) {
      // Place 1 lands at y 35 and place 10 at y 125, clear of the messages from y 150 on.
      DrawText(80, 10 * place + 25, kRows[static_cast<std::size_t>(place - 1)], small, 1, 0, page);
    }
    DrawText(80, 150, "VOC^E FICOU NA 01 POSIC,{AO!!! ", small, 1, 0, page);
    DrawText(115, 160, "00:01.23", small, 1, 0, page);
    DrawText(45, 170, "ENTRE COM O SEU NOME : ", small, 1, 0, page);
    DrawText(185, 170, "Ana_Lu{is", small, 1, 0, page);
    return page;
  }

  // The title prompt at each of its colours, and the accented texts in both fonts.
  Page Texts() const {
    Page page;
    for (int offset = 4; offset <= 11; ++offset) {
      // Each offset moves the prompt 3 pixels right and 8 down, from (4, 2) for offset 4 to (25,
      // 58) for offset 11.
      DrawText(4 + (offset - 4) * 3, 2 + (offset - 4) * 8, "PRESS.<ENTER>", small, 1, offset, page);
    }
    DrawText(110, 2, "VOC^E FICOU NA 01 POSIC,{AO!!! ", small, 1, 0, page);
    DrawText(110, 12, "'A `A ^A {A |A 'E ^O {O |U C,", small, 1, 0, page);
    DrawText(110, 22, "a'e`i^o{u|c, n{ao, ac,{ao", small, 1, 0, page);
    DrawText(110, 32, "!\"#$%&()*+-./:;<=>?@[\\]_", small, 1, 0, page);
    DrawText(110, 42, "0123456789 abcdefghijklm", small, 1, 0, page);
    DrawText(110, 52, "nopqrstuvwxyz ABCDEFGHIJ", small, 1, 0, page);
    DrawText(110, 62, "KLMNOPQRSTUVWXYZ", small, 1, 0, page);
    DrawText(4, 80, "VOC^E POSIC,{AO", large, -6, 12, page);
    DrawText(4, 104, "'A`E^I{O|U C,c,", large, -6, 0, page);
    DrawText(4, 130, "Tabela de Recordes", large, -9, 0, page);
    DrawText(4, 156, "0123456789:.!?", large, -6, 12, page);
    DrawText(4, 178, "gjpqy (S/N) Quer", large, -6, 0, page);
    return page;
  }
};

// All 93 glyphs of a font on cells of a lighter grey, 16 to a row.
int PutGlyphGrid(Sheet& sheet, int x, int y, const FontArt& font, int colourOffset) {
  constexpr int kPerRow = 16;
  // WritePreview reserves its space with a gap of 1 for the small font and 2 for the large one, so
  // a change here has to be made there as well.
  const int gap = font.cellWidth >= 10 ? 2 : 1;
  for (int code = kFirstGlyphCode; code <= kLastGlyphCode; ++code) {
    const int cellX = x + ((code - kFirstGlyphCode) % kPerRow) * (font.cellWidth + gap);
    const int cellY = y + ((code - kFirstGlyphCode) / kPerRow) * (font.cellHeight + gap);
    sheet.FillRgb(cellX, cellY, font.cellWidth, font.cellHeight, kCellColour);
    for (int row = 0; row < font.cellHeight; ++row) {
      for (int column = 0; column < font.cellWidth; ++column) {
        const uint8_t value = font.Pixel(code, column, row);
        if (value != 0) {
          sheet.PutIndex(cellX + column, cellY + row, static_cast<uint8_t>(value + colourOffset));
        }
      }
    }
  }
  // Rounds up to whole rows: 93 glyphs give (93 + 15) / 16 = 6. The result includes the gap below
  // the last row, so the caller can add it straight to y.
  return ((kGlyphCount + kPerRow - 1) / kPerRow) * (font.cellHeight + gap);
}

}  // namespace

void WritePreview(const GameArt& art, const std::string& pngPath) {
  constexpr int kGap = 8;
  constexpr int kColumnTwo = kPageWidth + 2 * kGap;
  const Screens screens{art};
  constexpr int kSheetWidth = 2 * kPageWidth + 3 * kGap;
  // Slot 10, the background of the play screen, is left out here and in the row of sprites below.
  int spritesHeight = 0;
  for (int slot = 0; slot < 10; ++slot) {
    spritesHeight = std::max(spritesHeight, art.sprites[static_cast<std::size_t>(slot)].height);
  }
  // Four rows of pages, each 208 pixels with its gap, put the sprites at 8 + 832 = 840.
  const int spritesY = kGap + 4 * (kPageHeight + kGap);
  const int fontsY = spritesY + spritesHeight + kGap;
  // Room for one grid of the small font and two of the large, six rows of glyphs each. The 6 has
  // to follow the glyph count and the row length in PutGlyphGrid; rows beyond the sheet would be
  // clipped.
  const int sheetHeight = fontsY + 6 * (art.smallFont.cellHeight + 1) + kGap +
                          2 * (6 * (art.largeFont.cellHeight + 2) + kGap) + kGap;
  Sheet sheet(kSheetWidth, sheetHeight, art.palette);

  sheet.PutPage(kGap, kGap, screens.Play());
  sheet.PutPage(kColumnTwo, kGap, screens.Title());
  sheet.PutPage(kGap, kGap + (kPageHeight + kGap), screens.Quit());
  sheet.PutPage(kColumnTwo, kGap + (kPageHeight + kGap), screens.GameOver());
  sheet.PutPage(kGap, kGap + 2 * (kPageHeight + kGap), screens.Ready());
  sheet.PutPage(kColumnTwo, kGap + 2 * (kPageHeight + kGap), screens.HighScores());
  sheet.PutPage(kGap, kGap + 3 * (kPageHeight + kGap), screens.Texts());

  // The palette, 16 entries a row, beside the texts.
  for (int index = 0; index < kPaletteEntryCount; ++index) {
    // Squares of 11 on a pitch of 12 leave a thin line of sheet colour between them. Index 37
    // falls in column 5 of row 2, at x 336 + 60 = 396 and y 632 + 24 = 656.
    sheet.FillRgb(kColumnTwo + (index % 16) * 12, kGap + 3 * (kPageHeight + kGap) + (index / 16) * 12,
                  11, 11, ToRgb(art.palette[static_cast<std::size_t>(index)]));
  }

  // Sprites 0 to 9 side by side, each on black and on the sheet grey.
  int x = kGap;
  for (int slot = 0; slot < 10; ++slot) {
    const SpriteArt& sprite = art.sprites[static_cast<std::size_t>(slot)];
    if (x + sprite.width > kSheetWidth - kGap) x = kGap;  // never happens with the game's sizes
    sheet.FillRgb(x, spritesY, sprite.width, sprite.height, Rgb{0, 0, 0});
    sheet.PutSpriteOnSheet(x, spritesY, sprite);
    // Slots 0 to 7 get a second copy below, straight on the sheet colour; 8 and 9 are drawn once.
    // The reserved height counts one copy of the tallest sprite, so this relies on the small ones
    // being less than half as tall.
    if (slot < 8) sheet.PutSpriteOnSheet(x, spritesY + sprite.height + 2, sprite);
    x += sprite.width + (slot < 8 ? 4 : kGap);
  }

  int y = fontsY;
  y += PutGlyphGrid(sheet, kGap, y, art.smallFont, 0) + kGap;
  y += PutGlyphGrid(sheet, kGap, y, art.largeFont, 0) + kGap;
  // The large font again, with the colour offset that the ready screen and the high-score heading
  // use.
  PutGlyphGrid(sheet, kGap, y, art.largeFont, 12);
  sheet.Write(pngPath);
}

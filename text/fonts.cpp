#include "text/fonts.h"

#include <algorithm>
#include <cstring>

#include "graphics/display.h"
#include "platform/services/console.h"
#include "platform/services/files.h"
#include "platform/services/heap.h"
#include "platform/services/program.h"
#include "platform/services/timer.h"
#include "platform/services/waits.h"

namespace {

// The nine cell sizes a font record may name, in the order of their size numbers 1 to 9.
struct FontSize {
  const char* tag = "";  // five characters: width, a lower-case x, height
  uint8_t width = 0;
  uint8_t height = 0;
};
constexpr std::array<FontSize, 9> kFontSizes{{
    {"04x04", 4, 4},
    {"05x05", 5, 5},
    {"08x08", 8, 8},
    {"08x10", 8, 10},
    {"10x10", 10, 10},
    {"13x13", 13, 13},
    {"16x16", 16, 16},
    {"18x18", 18, 18},
    {"20x20", 20, 20},
}};

constexpr uint16_t kHeaderBytes = 36;
constexpr uint16_t kTagBytes = 6;  // the length byte, 5, and five characters
constexpr uint8_t kTagLength = 5;

constexpr uint16_t kErrorToneHz = 100;
constexpr uint16_t kErrorToneMs = 200;

struct FontState {
  std::array<FontSlot, kFontSlots> slots{};
};

FontState fonts;

const FontSlot kEmptySlot{};

uint32_t GlyphBlockBytes(const FontSlot& slot) { return uint32_t(kGlyphCount) * slot.glyphBytes; }

// The size whose tag the six bytes of a record spell exactly: length 5, digits as in the table,
// a lower-case x. Anything else names no size.
const FontSize* MatchSizeTag(std::span<const uint8_t, kTagBytes> tagBytes) {
  if (tagBytes[0] != kTagLength) return nullptr;
  for (const FontSize& size : kFontSizes) {
    if (std::memcmp(tagBytes.data() + 1, size.tag, kTagLength) == 0) return &size;
  }
  return nullptr;
}

// The beep, the text mode and the console line, then the end of the program.
[[noreturn]] void FontErrorStop() {
  ToneOn(kErrorToneHz);
  DelayMs(kErrorToneMs);
  ToneOff();
  SetTextMode();
  ConsoleWrite(" Erro ao carregar as fontes - Erro #F100 - QRX. ");
  ConsoleEndLine();
  ExitProgram(1);
}

}  // namespace

void ResetFontSlots() { fonts = FontState{}; }

void LoadFont(uint8_t slotNumber, const ShortText& fileName, int32_t position,
              uint8_t accentOffset) {
  slotNumber = std::clamp<uint8_t>(slotNumber, 1, kFontSlots);
  if (fonts.slots[slotNumber - 1].loaded) FreeFont(slotNumber);
  FontSlot& slot = fonts.slots[slotNumber - 1];

  // A handle of the loader's own, whatever the caller holds open on the same file. No step is
  // checked on its own: the error left pending by the first failure is taken once at the end.
  FileHandle file;
  FileBind(file, fileName);
  // Opened for reading only, as the loader reads the data file: the run-time's open for reading
  // and writing refused a read-only data file with the font-error stop.
  FileOpen(file, 1, FileAccess::kReadOnly);
  if (position > 0) FileSeek(file, position);
  FileReadBlock(file, slot.header, kHeaderBytes);
  std::array<uint8_t, kTagBytes> tagBytes{};
  FileReadBlock(file, tagBytes, kTagBytes);
  slot.tag = BasicShortText<kTagBytes>::FromBytes(std::span<const uint8_t>(tagBytes).subspan(
      1, std::min<std::size_t>(tagBytes[0], kTagLength)));

  // A record whose tag names none of the nine sizes has no cell size and no block size: it is
  // refused as a damaged font, before anything is allocated for it.
  const FontSize* size = MatchSizeTag(tagBytes);
  if (size == nullptr) {
    FileClose(file);
    TakeIoError();
    FontErrorStop();
  }
  slot.width = size->width;
  slot.height = size->height;
  slot.glyphBytes = uint16_t(size->width * size->height);
  const uint16_t blockBytes = uint16_t(GlyphBlockBytes(slot));
  slot.glyphs = HeapAlloc(blockBytes);
  FileReadBlock(file, MemoryBytes(slot.glyphs, blockBytes), blockBytes);
  FileClose(file);

  if (TakeIoError() != 0) FontErrorStop();
  slot.loaded = true;
  slot.accentOffset = accentOffset;
}

void FreeFont(uint8_t slotNumber) {
  if (slotNumber < 1 || slotNumber > kFontSlots) return;
  FontSlot& slot = fonts.slots[slotNumber - 1];
  if (!slot.loaded) return;
  HeapFree(slot.glyphs, uint16_t(GlyphBlockBytes(slot)));
  // A released slot is empty: it draws nothing until a font is loaded into it again.
  slot.glyphs = {};
  slot.loaded = false;
}

const FontSlot& FontSlotAt(uint8_t slotNumber) {
  if (slotNumber < 1 || slotNumber > kFontSlots) return kEmptySlot;
  return fonts.slots[slotNumber - 1];
}

std::span<const uint8_t> GlyphBlock(uint8_t slotNumber) {
  const FontSlot& slot = FontSlotAt(slotNumber);
  if (!slot.loaded) return {};
  return MemoryBytes(slot.glyphs, GlyphBlockBytes(slot));
}

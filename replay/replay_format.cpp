#include "replay/replay_format.h"

#include <array>
#include <charconv>
#include <limits>

#include "platform/core/timeline.h"
#include "platform/host/keyboard/bios_keys.h"
#include "platform/host/keyboard/code_page_850.h"
#include "platform/host/letter_case.h"
#include "resources/resource_file_layout.h"

namespace {

// The whole text must be a decimal number: from_chars takes no blank and no sign for an unsigned
// value, and the test of end turns away '12x'. value may be written even when false is returned,
// as when the number is over the maximum.
bool ParseNumber(std::string_view text, uint64_t maximum, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= maximum;
}

// Past this a retrace count is surely a typing error (it is more than two weeks).
constexpr uint64_t kMaxRetrace = 100'000'000;
constexpr uint32_t kSeedsPerDay = 24 * 60 * 60 * 100;

// quoted tells text from syntax: Enter is the key of that name, while "Enter" types five letters.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line at blanks; "..." is one token with \" and \\ inside; # outside quotes begins a
// comment. Returns an error text, empty when the line is good.
std::string SplitLine(std::string_view line, std::vector<Token>& tokens) {
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      Token token{"", true};
      ++at;
      bool closed = false;
      while (at < line.size()) {
        char d = line[at++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d == '\\') {
          if (at == line.size() || (line[at] != '"' && line[at] != '\\')) {
            return "only \\\" and \\\\ may follow a backslash in a string";
          }
          d = line[at++];
        }
        token.text += d;
      }
      if (!closed) return "the string has no closing quote";
      tokens.push_back(std::move(token));
    } else {
      // An unquoted token runs to the next blank, so a # or a quote inside it is part of it: a#b
      // is one token, while 'a #b' is a and a comment.
      std::size_t end = at;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      tokens.push_back(Token{std::string(line.substr(at, end - at)), false});
      at = end;
    }
  }
  return {};
}

bool ParseHash(std::string_view text, uint64_t& value) {
  // Leading zeros are required, as HashText writes them. from_chars would otherwise accept a
  // shorter number, and a hash cut short would pass for another.
  if (text.size() != 16) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// "replay VERSION" and then NAME VALUE pairs: "data HASH" and "ticket TICKET".
std::string ParseReplayLine(const std::vector<Token>& tokens, Script& script) {
  uint64_t version = 0;
  // The maximum is that of int, which formatVersion is stored as. 0 is refused because a
  // formatVersion of 0 stands for a script without a replay line.
  if (tokens.size() < 2 || tokens[1].quoted ||
      !ParseNumber(tokens[1].text, std::numeric_limits<int>::max(), version) || version == 0) {
    return "'replay' takes the format version first (this runner reads 1 to " +
           std::to_string(kReplayFormatVersion) + ")";
  }
  if (version > uint64_t(kReplayFormatVersion)) {
    return "the script is of replay format " + std::to_string(version) +
           ", made for a newer runner; this one reads formats 1 to " +
           std::to_string(kReplayFormatVersion);
  }
  script.formatVersion = int(version);
  // The fields come in pairs, in either order. A name at the end of the line has no value, which
  // the tests of at + 1 catch before the token is read.
  for (std::size_t at = 2; at < tokens.size(); at += 2) {
    const std::string& name = tokens[at].text;
    if (!tokens[at].quoted && name == "ticket") {
      // The empty text can mean 'not given yet' because IsTicketText refuses an empty ticket.
      if (!script.ticket.empty()) return "the ticket is given twice";
      if (at + 1 >= tokens.size() || tokens[at + 1].quoted || !IsTicketText(tokens[at + 1].text)) {
        return "'ticket' takes the world table's ticket: at most " +
               std::to_string(kTicketMaxLength) + " letters, digits, '-', '_' and '.'";
      }
      script.ticket = tokens[at + 1].text;
      continue;
    }
    if (tokens[at].quoted || name != "data") {
      return "unknown field '" + name + "' of the replay line (there are: data, ticket)";
    }
    if (script.dataFileHash) return "the data file's hash is given twice";
    uint64_t hash = 0;
    if (at + 1 >= tokens.size() || tokens[at + 1].quoted || !ParseHash(tokens[at + 1].text, hash)) {
      return "'data' takes the data file's hash, 16 hexadecimal digits";
    }
    script.dataFileHash = hash;
  }
  return {};
}

// "file NAME none" or "file NAME HEX": a plain name in the run folder (no folder, not the data
// file, which the first line names by its hash) and what it holds.
std::string ParseFileLine(const Token& name, const Token& content, Script& script) {
  // PrepareRunFolder joins the name to the run folder, so separators, a drive's colon and the two
  // dot names are turned away to keep the file in that folder.
  if (name.text.empty() || name.text.find_first_of("/\\:") != std::string::npos ||
      name.text == "." || name.text == "..") {
    return "'file' takes a plain file name of the run folder";
  }
  if (SameIgnoringCase(name.text, ResourceFile::kName)) {
    return "the data file is named by its hash on line 1";
  }
  for (const ScriptFile& file : script.files) {
    // Compared without regard to case, as FileOfNameIn finds files: SPINDR.REC and spindr.rec
    // would be one file to the game.
    if (SameIgnoringCase(file.name, name.text)) return "the file " + name.text + " is given twice";
  }
  ScriptFile file{name.text, std::nullopt};
  if (content.quoted || content.text != "none") {
    const std::string& hex = content.text;
    // Two digits make a byte, so an odd count is an error. A quoted "none" also ends here, as it
    // is neither the word nor digits.
    if (content.quoted || hex.size() % 2 != 0 || hex.size() > 2 * kScriptFileMaxBytes) {
      return "'file' takes none or the file's bytes in hexadecimal, at most " +
             std::to_string(kScriptFileMaxBytes) + " of them";
    }
    std::vector<uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto [end, failure] =
          std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, bytes[i], 16);
      // from_chars stops at the first character that is no digit, so '4g' yields 4 without an
      // error; the test of end catches it.
      if (failure != std::errc() || end != hex.data() + 2 * i + 2) {
        return "'file' takes none or the file's bytes in hexadecimal";
      }
    }
    file.bytes = std::move(bytes);
  }
  script.files.push_back(std::move(file));
  return {};
}

}  // namespace

// An hour is 360000 hundredths and a minute 6000. Seed 4355126 gives 12 hours, 725 % 60 = 5
// minutes, 43551 % 60 = 51 seconds and 26 hundredths. The seed must be below kSeedsPerDay, or the
// hours pass 23.
TimeOfDay SeedTimeOfDay(uint32_t seed) {
  return TimeOfDay{uint8_t(seed / 360000), uint8_t(seed / 6000 % 60), uint8_t(seed / 100 % 60),
                   uint8_t(seed % 100)};
}

// The retrace of 0 is a placeholder: ParseScript sets the real one, and KeyTokenText compares keys
// that all have 0.
ScriptKey KeyOfCharacter(uint8_t character) {
  const Keystroke keystroke = KeystrokeOfCharacter(character);
  return ScriptKey{0, keystroke.character, keystroke.scanCode};
}

int64_t MachineTimeNs(const ScriptTime& time) {
  return RetraceStartNs(time.retrace) + time.offsetNs;
}

// The offset is what is left after the retrace's start, so MachineTimeNs gives back exactly the
// same nanoseconds.
ScriptTime ScriptTimeAt(int64_t machineNs) {
  const uint64_t retrace = RetraceIndexAt(machineNs);
  return ScriptTime{retrace, machineNs - RetraceStartNs(retrace)};
}

std::string ScriptTimeText(int64_t machineNs) {
  const ScriptTime time = ScriptTimeAt(machineNs);
  std::string text = std::to_string(time.retrace);
  // A moment right at a retrace's start is written without the colon, a form that format 1 reads
  // too.
  if (time.offsetNs != 0) text += ":" + std::to_string(time.offsetNs);
  return text;
}

std::string KeyTokenText(uint8_t character, uint8_t scanCode) {
  static constexpr const char* kNames[] = {
      "Enter", "Esc", "Space", "Backspace", "Tab", "Up",  "Left", "Right", "Down",
      "Home",  "End", "PgUp",  "PgDn",      "Ins", "Del", "F1",   "F2",    "F3",
      "F4",    "F5",  "F6",    "F7",        "F8",  "F9",  "F10",  "F11",   "F12"};
  const ScriptKey wanted{0, character, scanCode};
  for (const char* name : kNames) {
    if (KeyFromToken(name) == wanted) return name;
  }
  // One character stands for itself where it reads back as the same keystroke and is no part of
  // the script's own syntax.
  if (character > ' ' && character != '#' && character != '"' && character != 0x7F &&
      KeyOfCharacter(character) == wanted) {
    std::string text;
    AppendUtf8(text, Cp850ToUnicode(character));
    if (KeyFromToken(text) == wanted) return text;
  }
  return std::to_string(character) + "/" + std::to_string(scanCode);
}

std::string HexText(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::optional<ScriptKey> KeyFromToken(std::string_view token) {
  if (token.empty()) return std::nullopt;
  if (const std::optional<Keystroke> named = NamedKeystroke(token)) {
    return ScriptKey{0, named->character, named->scanCode};
  }
  const std::size_t slash = token.find('/');
  // A lone / is the character itself, hence the test of the size. 65/30 gives character 65 with
  // scan code 30; 65/ and /30 fail, since ParseNumber refuses an empty text.
  if (slash != std::string_view::npos && token.size() > 1) {
    uint64_t character = 0;
    uint64_t scanCode = 0;
    if (!ParseNumber(token.substr(0, slash), 255, character) ||
        !ParseNumber(token.substr(slash + 1), 255, scanCode)) {
      return std::nullopt;
    }
    return ScriptKey{0, uint8_t(character), uint8_t(scanCode)};
  }
  std::size_t at = 0;
  const uint8_t code = Utf8CharToCp850(token, at);
  // The token must be one character and no more. A '?' that comes from anything but '?' itself is
  // taken as a character code page 850 does not have.
  if (at != token.size() || (code == '?' && token != "?")) return std::nullopt;
  return KeyOfCharacter(code);
}

ScriptParse ParseScript(std::string_view text) {
  ScriptParse parse;
  Script& script = parse.script;
  uint64_t lastRetrace = 0;
  bool seedGiven = false;
  int lineNumber = 0;

  std::size_t lineStart = 0;
  // With <= an empty text, or what follows a final line feed, is read as one more empty line,
  // which has no tokens and is skipped.
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNumber;

    // On an error the result still holds the lines read so far, so a caller has to look at Ok
    // before it uses the script.
    auto fail = [&](const std::string& message) {
      parse.error = "line " + std::to_string(lineNumber) + ": " + message;
      return parse;
    };

    std::vector<Token> tokens;
    if (std::string error = SplitLine(line, tokens); !error.empty()) return fail(error);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) return fail("a line begins with a command, not a string");
    const std::string& command = tokens[0].text;

    const int format = script.formatVersion == 0 ? 1 : script.formatVersion;
    auto needsFormat2 = [&](const std::string& what) {
      return what + " needs replay format 2: a first line 'replay 2 data HASH'";
    };
    // The moment of a timed command: a retrace count, or +N for N retraces after the previous
    // line's; in format 2, for a key, a break or the stop, the count may be followed by :NS, the
    // nanoseconds after that retrace's start.
    auto retraceAt = [&](std::size_t index, uint64_t& retrace,
                         int64_t* offsetNs = nullptr) -> std::string {
      if (index >= tokens.size()) return "'" + command + "' needs a retrace count";
      std::string_view number = tokens[index].text;
      // The part after the colon is split off before the + is looked at, so '+3:500' is 3 retraces
      // after the last one and 500 nanoseconds into it.
      if (const std::size_t colon = number.find(':');
          !tokens[index].quoted && colon != std::string_view::npos) {
        if (!offsetNs) return "'" + command + "' takes a whole retrace count, without ':'";
        if (format < 2)
          return needsFormat2("a time between retraces ('" + tokens[index].text + "')");
        uint64_t offset = 0;
        if (!ParseNumber(number.substr(colon + 1), kMaxRetrace, offset)) {
          return "'" + tokens[index].text + "' is not a time (RETRACE:NANOSECONDS)";
        }
        *offsetNs = int64_t(offset);
        number = number.substr(0, colon);
      }
      const bool relative = !tokens[index].quoted && !number.empty() && number[0] == '+';
      if (relative) number.remove_prefix(1);
      uint64_t value = 0;
      if (tokens[index].quoted || !ParseNumber(number, kMaxRetrace, value)) {
        return "'" + tokens[index].text + "' is not a retrace count (0 to " +
               std::to_string(kMaxRetrace) + ", or +N)";
      }
      // After a line at 100, '+20' is 120 and a further '+5' is 125; before any timed line, counts
      // are from 0. The previous line's nanoseconds are not carried over.
      retrace = relative ? lastRetrace + value : value;
      if (retrace > kMaxRetrace) return "the retrace count is past " + std::to_string(kMaxRetrace);
      if (offsetNs && *offsetNs >= RetraceStartNs(retrace + 1) - RetraceStartNs(retrace)) {
        return "'" + tokens[index].text + "': the nanoseconds are past the retrace's length";
      }
      lastRetrace = retrace;
      return {};
    };
    auto expectArguments = [&](std::size_t minimum, std::size_t maximum) -> std::string {
      const std::size_t given = tokens.size() - 1;
      if (given < minimum) return "'" + command + "' needs more arguments";
      if (given > maximum) return "'" + command + "' has too many arguments";
      return {};
    };
    auto onOff = [&](bool& value) -> std::string {
      if (std::string error = expectArguments(1, 1); !error.empty()) return error;
      if (tokens[1].text == "on") {
        value = true;
      } else if (tokens[1].text == "off") {
        value = false;
      } else {
        return "'" + command + "' takes on or off";
      }
      return {};
    };

    std::string error;
    uint64_t retrace = 0;
    if (command == "replay") {
      error = lineNumber == 1 ? ParseReplayLine(tokens, script)
                              : "the replay line must be the script's first line";
    } else if (command == "seed") {
      uint64_t seed = 0;
      if (error = expectArguments(1, 1); error.empty()) {
        // A flag is needed, since no seed in the range is free to mean 'not given'.
        if (seedGiven) {
          error = "the seed is given twice";
        } else if (tokens[1].quoted || !ParseNumber(tokens[1].text, kSeedsPerDay - 1, seed)) {
          error = "the seed must be 0 to " + std::to_string(kSeedsPerDay - 1) +
                  " (hundredths of a second after midnight)";
        }
      }
      script.seed = uint32_t(seed);
      seedGiven = true;
    } else if (command == "key") {
      int64_t offsetNs = 0;
      if (error = retraceAt(1, retrace, &offsetNs); error.empty() && tokens.size() < 3) {
        error = "'key' needs at least one key after the retrace count";
      }
      for (std::size_t i = 2; error.empty() && i < tokens.size(); ++i) {
        std::vector<ScriptKey> keys;
        if (tokens[i].quoted) {
          if (tokens[i].text.empty()) error = "an empty string types nothing";
          for (std::size_t at = 0; at < tokens[i].text.size();) {
            keys.push_back(KeyOfCharacter(Utf8CharToCp850(tokens[i].text, at)));
          }
        } else if (std::optional<ScriptKey> key = KeyFromToken(tokens[i].text)) {
          keys.push_back(*key);
        } else {
          error = "unknown key '" + tokens[i].text + "'";
        }
        // One key per retrace, the first at the line's moment.
        for (ScriptKey key : keys) {
          // 'key 100:500 "AB" Enter' puts A at 100, B at 101 and Enter at 102, all 500 nanoseconds
          // in.
          key.retrace = retrace++;
          key.offsetNs = offsetNs;
          script.keys.push_back(key);
        }
      }
      // A '+N' on the next line counts from the last key typed, not from the line's own count:
      // after a last key at 102, '+10' is 112.
      if (!script.keys.empty()) lastRetrace = script.keys.back().retrace;
    } else if (command == "hash") {
      if (error = expectArguments(1, 1); error.empty()) error = retraceAt(1, retrace);
      script.hashes.push_back(retrace);
    } else if (command == "png") {
      if (error = expectArguments(1, 2); error.empty()) error = retraceAt(1, retrace);
      std::string fileName = tokens.size() > 2 ? tokens[2].text : "";
      if (fileName.empty()) fileName = "frame-" + std::to_string(retrace) + ".png";
      script.pngs.push_back(ScriptPng{retrace, fileName});
    } else if (command == "stop") {
      if (error = expectArguments(1, 1); error.empty()) {
        if (script.stopRetrace) {
          error = "the stop is given twice";
        } else if (error = retraceAt(1, retrace, &script.stopOffsetNs); error.empty()) {
          script.stopRetrace = retrace;
        }
      }
    } else if (command == "break") {
      ScriptTime time;
      if (format < 2) {
        error = needsFormat2("'break'");
      } else if (error = expectArguments(1, 1); error.empty()) {
        error = retraceAt(1, time.retrace, &time.offsetNs);
      }
      script.breaks.push_back(time);
    } else if (command == "file") {
      if (format < 2) {
        error = needsFormat2("'file'");
      } else if (error = expectArguments(2, 2); error.empty()) {
        error = ParseFileLine(tokens[1], tokens[2], script);
      }
    } else if (command == "pause") {
      uint64_t length = 0;
      if (error = expectArguments(2, 2); error.empty()) error = retraceAt(1, retrace);
      if (error.empty() &&
          (tokens[2].quoted || !ParseNumber(tokens[2].text, kMaxRetrace, length) || length == 0)) {
        error = "the pause lasts 1 to " + std::to_string(kMaxRetrace) + " retraces";
      }
      // lastRetrace stays at the pause's start; its length is not added, so '+10' after 'pause 100
      // 50' is 110.
      script.pauses.push_back(ScriptPause{retrace, length});
    } else if (command == "audio") {
      error = onOff(script.hasAudio);
    } else if (command == "display") {
      error = onOff(script.canOpenDisplay);
    } else if (command == "scale") {
      uint64_t scale = 0;
      if (error = expectArguments(1, 1);
          error.empty() &&
          (tokens[1].quoted || !ParseNumber(tokens[1].text, 8, scale) || scale == 0)) {
        error = "the PNG scale must be 1 to 8";
      }
      script.pngScale = int(scale);
    } else {
      error = "unknown command '" + command +
              "' (replay, seed, key, hash, png, pause, stop, break, file, audio, display or scale)";
    }
    if (!error.empty()) return fail(error);
  }
  return parse;
}

uint64_t Fnv1a64(std::span<const uint8_t> bytes, uint64_t hash) {
  // Each byte is mixed in before the multiplication, which wraps at 64 bits. No bytes leave hash
  // as it was, and passing the result on as the next hash continues the run over further bytes.
  for (uint8_t byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string HashText(uint64_t hash) {
  char text[17];
  // Sixteen digits and the closing null fill the 17 bytes; 255 becomes 00000000000000ff, the
  // length ParseHash asks for.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

uint64_t DataFileHash(std::span<const uint8_t> bytes) { return Fnv1a64(bytes); }

bool IsTicketText(std::string_view text) {
  if (text.empty() || text.size() > kTicketMaxLength) return false;
  for (const char c : text) {
    // No blank, quote or # can get in, so a ticket stays one unquoted token in SplitLine.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

std::string ReplayHeaderLine(uint64_t dataFileHash, std::string_view ticket) {
  std::string line =
      "replay " + std::to_string(kReplayFormatVersion) + " data " + HashText(dataFileHash);
  // The ticket is written as it is given, so it has to be one that IsTicketText accepts, or
  // ParseReplayLine refuses the line.
  if (!ticket.empty()) line.append(" ticket ").append(ticket);
  return line;
}

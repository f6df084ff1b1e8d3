/*
 * Turns the text of a replay script into a Script, or into the first error with its line number.
 * ParseScript goes line by line: SplitLine cuts a line into tokens, the first token picks the
 * command, and that command's branch checks the rest and stores the values. The helpers report
 * trouble as a text, with empty meaning good, and the first such text ends the parse. lastRetrace
 * is carried from line to line, so what +N means depends on the timed lines before it. Keys get
 * their retrace only in ParseScript; KeyOfCharacter and KeyFromToken leave it at 0.
 */
#include "tools/headless/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <limits>

#include "platform/host/bios_keys.h"
#include "platform/host/code_page_850.h"

namespace {

// Takes plain decimal digits and nothing else: from_chars accepts no leading blank or plus sign,
// and the test of `end` refuses trailing text such as "12x". A number too large for 64 bits is an
// error as well. `value` may have been written even when the result is false, as with 300 against
// a maximum of 255.
bool ParseNumber(std::string_view text, uint64_t maximum, uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value <= maximum;
}

// Past this a retrace count is surely a typing error (it is more than two weeks).
constexpr uint64_t kMaxRetrace = 100'000'000;
// 8640000, so the largest seed is 8639999, which is 23:59:59.99.
constexpr uint32_t kSeedsPerDay = 24 * 60 * 60 * 100;

// `quoted` separates text to type from words with a meaning: Enter presses one key, while "Enter"
// in quotes types five letters. It also lets an empty string be a token.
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
    // Counting the carriage return as a blank lets scripts with CRLF line ends be read too.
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
          // The size test comes first, since a backslash may be the last character of the line.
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
      std::size_t end = at;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      tokens.push_back(Token{std::string(line.substr(at, end - at)), false});
      at = end;
    }
  }
  return {};
}

bool ParseHash(std::string_view text, uint64_t& value) {
  // With exactly 16 digits the value cannot overflow, and a hash that lost its leading zeros is
  // refused. Digits of either case are read, but no 0x prefix.
  if (text.size() != 16) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size();
}

// "replay VERSION" and then NAME VALUE pairs; format 1 knows the pair "data HASH".
std::string ParseReplayLine(const std::vector<Token>& tokens, Script& script) {
  uint64_t version = 0;
  // The limit of int keeps the cast to formatVersion exact. Version 0 is refused because
  // formatVersion 0 stands for a script without a replay line.
  if (tokens.size() < 2 || tokens[1].quoted ||
      !ParseNumber(tokens[1].text, std::numeric_limits<int>::max(), version) || version == 0) {
    return "'replay' takes the format version first (this runner reads 1 to " +
           std::to_string(kReplayFormatVersion) + ")";
  }
  // Checked before the fields are read, so a newer script is refused for its version and not for a
  // field this runner does not know.
  if (version > uint64_t(kReplayFormatVersion)) {
    return "the script is of replay format " + std::to_string(version) +
           ", made for a newer runner; this one reads formats 1 to " +
           std::to_string(kReplayFormatVersion);
  }
  script.formatVersion = int(version);
  // Each step takes a name and its value. A bare "replay 1" skips the loop and leaves dataFileHash
  // empty.
  for (std::size_t at = 2; at < tokens.size(); at += 2) {
    const std::string& name = tokens[at].text;
    if (tokens[at].quoted || name != "data") {
      return "unknown field '" + name + "' of the replay line (format 1 has: data)";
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

}  // namespace

// An hour has 360000 hundredths and a minute 6000. Seed 1234567 gives hour 3, minute 205 % 60 =
// 25, second 12345 % 60 = 45 and 67 hundredths. The hour is not reduced, so the seed must be below
// a full day, which ParseScript sees to.
TimeOfDay SeedTimeOfDay(uint32_t seed) {
  return TimeOfDay{uint8_t(seed / 360000), uint8_t(seed / 6000 % 60), uint8_t(seed / 100 % 60),
                   uint8_t(seed % 100)};
}

ScriptKey KeyOfCharacter(uint8_t character) {
  const Keystroke keystroke = KeystrokeOfCharacter(character);
  return ScriptKey{0, keystroke.character, keystroke.scanCode};
}

// Tries a key name first, then a code/scan pair, then a single character. The order matters: a
// name has several letters and would fail as a character.
std::optional<ScriptKey> KeyFromToken(std::string_view token) {
  if (token.empty()) return std::nullopt;
  if (const std::optional<Keystroke> named = NamedKeystroke(token)) {
    return ScriptKey{0, named->character, named->scanCode};
  }
  const std::size_t slash = token.find('/');
  // A lone "/" is the character itself, not a pair with both numbers left out.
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
  // The conversion has to use up the whole token, so "ab" is refused while a character of several
  // UTF-8 bytes passes. A '?' that was not typed as such means the character has no code in the
  // page.
  if (at != token.size() || (code == '?' && token != "?")) return std::nullopt;
  return KeyOfCharacter(code);
}

ScriptParse ParseScript(std::string_view text) {
  ScriptParse parse;
  Script& script = parse.script;
  uint64_t lastRetrace = 0;
  // Needed because seed 0 is valid and also the default, so script.seed cannot tell whether a seed
  // line was read.
  bool seedGiven = false;
  int lineNumber = 0;

  std::size_t lineStart = 0;
  // A last line without a line feed is read like the others: lineEnd becomes the text's size and
  // lineStart then passes it, which ends the loop. An empty text counts as one empty line and
  // gives the default script.
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    ++lineNumber;

    // Hands back a copy of `parse` with the values stored so far, so a caller must test Ok()
    // before using the script.
    auto fail = [&](const std::string& message) {
      parse.error = "line " + std::to_string(lineNumber) + ": " + message;
      return parse;
    };

    std::vector<Token> tokens;
    if (std::string error = SplitLine(line, tokens); !error.empty()) return fail(error);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) return fail("a line begins with a command, not a string");
    const std::string& command = tokens[0].text;

    // The retrace of a timed command: a count, or +N for N retraces after the previous line's.
    auto retraceAt = [&](std::size_t index, uint64_t& retrace) -> std::string {
      if (index >= tokens.size()) return "'" + command + "' needs a retrace count";
      std::string_view number = tokens[index].text;
      const bool relative = !tokens[index].quoted && !number.empty() && number[0] == '+';
      if (relative) number.remove_prefix(1);
      uint64_t value = 0;
      if (tokens[index].quoted || !ParseNumber(number, kMaxRetrace, value)) {
        return "'" + tokens[index].text + "' is not a retrace count (0 to " +
               std::to_string(kMaxRetrace) + ", or +N)";
      }
      // After a line at 120, +70 gives 190. A plain count may also go back in time, and it becomes
      // the new base for +N.
      retrace = relative ? lastRetrace + value : value;
      if (retrace > kMaxRetrace) return "the retrace count is past " + std::to_string(kMaxRetrace);
      lastRetrace = retrace;
      return {};
    };
    auto expectArguments = [&](std::size_t minimum, std::size_t maximum) -> std::string {
      const std::size_t given = tokens.size() - 1;
      if (given < minimum) return "'" + command + "' needs more arguments";
      if (given > maximum) return "'" + command + "' has too many arguments";
      return {};
    };
    // Leaves `value` as it was when the argument is wrong.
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
      // This counts lines of the text, so even a blank line or a comment above the replay line
      // makes it an error.
      error = lineNumber == 1 ? ParseReplayLine(tokens, script)
                              : "the replay line must be the script's first line";
    } else if (command == "seed") {
      uint64_t seed = 0;
      if (error = expectArguments(1, 1); error.empty()) {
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
      if (error = retraceAt(1, retrace); error.empty() && tokens.size() < 3) {
        error = "'key' needs at least one key after the retrace count";
      }
      for (std::size_t i = 2; error.empty() && i < tokens.size(); ++i) {
        std::vector<ScriptKey> keys;
        if (tokens[i].quoted) {
          if (tokens[i].text.empty()) error = "an empty string types nothing";
          // There is no step in the loop header because Utf8CharToCp850 moves `at` past the
          // character it reads.
          for (std::size_t at = 0; at < tokens[i].text.size();) {
            keys.push_back(KeyOfCharacter(Utf8CharToCp850(tokens[i].text, at)));
          }
        } else if (std::optional<ScriptKey> key = KeyFromToken(tokens[i].text)) {
          keys.push_back(*key);
        } else {
          error = "unknown key '" + tokens[i].text + "'";
        }
        // One key per retrace, the first at the line's retrace.
        for (ScriptKey key : keys) {
          // With the previous line at 120, key +70 "ANA" Enter puts A, N, A and Enter at retraces
          // 190, 191, 192 and 193.
          key.retrace = retrace++;
          script.keys.push_back(key);
        }
      }
      // retraceAt left lastRetrace at the line's first key. Moving it to the last one makes a
      // following +1 land just after the typed text, at 194 in the example above.
      if (!script.keys.empty()) lastRetrace = script.keys.back().retrace;
    } else if (command == "hash") {
      if (error = expectArguments(1, 1); error.empty()) error = retraceAt(1, retrace);
      script.hashes.push_back(retrace);
    } else if (command == "png") {
      if (error = expectArguments(1, 2); error.empty()) error = retraceAt(1, retrace);
      std::string fileName = tokens.size() > 2 ? tokens[2].text : "";
      // An empty string as the name also gives the default, such as frame-400.png.
      if (fileName.empty()) fileName = "frame-" + std::to_string(retrace) + ".png";
      script.pngs.push_back(ScriptPng{retrace, fileName});
    } else if (command == "stop") {
      if (error = expectArguments(1, 1); error.empty()) {
        // stopRetrace is itself the mark that a stop was read, so a stop at retrace 0 counts too.
        if (script.stopRetrace) {
          error = "the stop is given twice";
        } else if (error = retraceAt(1, retrace); error.empty()) {
          script.stopRetrace = retrace;
        }
      }
    } else if (command == "pause") {
      uint64_t length = 0;
      // Only the start of the pause becomes the base for +N, not its length: after "pause 600
      // 700", +10 means 610.
      if (error = expectArguments(2, 2); error.empty()) error = retraceAt(1, retrace);
      if (error.empty() &&
          (tokens[2].quoted || !ParseNumber(tokens[2].text, kMaxRetrace, length) || length == 0)) {
        error = "the pause lasts 1 to " + std::to_string(kMaxRetrace) + " retraces";
      }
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
              "' (seed, key, hash, png, pause, stop, audio, display or scale)";
    }
    // Branches may have stored values before this test, even for a bad line; leaving here keeps
    // such a script from being reported as good.
    if (!error.empty()) return fail(error);
  }
  return parse;
}

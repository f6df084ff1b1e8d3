#include "app/desktop/desktop_settings.h"

#include <toml++/toml.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/desktop/build_version.h"
#include "app/desktop/settings_file.h"
#include "platform/host/utf8_path.h"
#include "platform/services/host_files.h"
#include "replay/world/world_api.h"

namespace {

// What a setting takes, as a sentence begins: "A whole number from 1 to 16".
std::string RangeSentence(const Setting& setting) {
  std::string range = SettingRange(setting);
  range[0] = char(range[0] - 'a' + 'A');
  return range;
}

}  // namespace

std::string HelpWithRange(const Setting& setting) {
  if (setting.kind != SettingKind::kNumber && setting.kind != SettingKind::kChoice) {
    return setting.help;
  }
  return setting.help + " " + RangeSentence(setting) + "; default " + SettingValueText(setting) +
         ".";
}

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "spindropper";
constexpr std::size_t kHelpColumns = 80;
constexpr std::size_t kHelpIndent = 24;

// Words of `text` in lines that end by `columns`, the first line starting at `firstColumn` and
// each later one `indent` blanks in.
std::string Wrapped(const std::string& text, std::size_t indent, std::size_t firstColumn,
                    std::size_t columns = kHelpColumns) {
  std::istringstream words(text);
  std::string result;
  std::size_t column = firstColumn;
  std::string word;
  bool lineStarted = false;
  while (words >> word) {
    if (lineStarted && column + 1 + word.size() > columns) {
      result += "\n" + std::string(indent, ' ');
      column = indent;
      lineStarted = false;
    }
    if (lineStarted) {
      result += ' ';
      ++column;
    }
    result += word;
    column += word.size();
    lineStarted = true;
  }
  return result;
}

std::string OptionColumn(const Setting& setting) {
  std::string option = "--" + setting.name;
  if (setting.kind == SettingKind::kFlag) return option + "[=BOOL]";
  return option + " " + setting.valueName;
}

std::string HelpText(std::vector<Setting>& settings, const fs::path& settingsFile) {
  std::string help =
      "Usage: spindropper [OPTIONS]\n"
      "\n"
      "Seventeen spiders drop on their threads towards the floor; your cannon shoots them back\n"
      "up. Eight spiders on the floor and the game is over, and the time you survived goes into\n"
      "the high-score table.\n"
      "\n"
      "Options:\n";
  auto line = [&](const std::string& option, const std::string& text) {
    std::string row = "  " + option;
    if (row.size() + 2 > kHelpIndent) {
      row += "\n" + std::string(kHelpIndent, ' ');
    } else {
      row += std::string(kHelpIndent - row.size(), ' ');
    }
    help += row + Wrapped(text, kHelpIndent, kHelpIndent) + "\n";
  };
  line("-h, --help", "Print this help and exit.");
  line("--version", "Print the version and the commit it was built from, and exit.");
  line("--print-config", "Print the settings in effect, in the settings file's format, and exit.");
  line("--world-table", "Print the world table and today's table of the --world server, and exit.");
  line("--watch FILE|URL",
       "Play the replay in FILE, at URL, or of that id on the --world server, in the window with "
       "sound, at the game's speed: Space pauses, Right goes faster, Left slower, Esc ends.");
  for (Setting& setting : settings) {
    std::string text = HelpWithRange(setting);
    if (!setting.variable.empty()) text += " Environment: " + setting.variable + ".";
    line(OptionColumn(setting), text);
  }
  help +=
      "\n"
      "Keys of the window, which the game never sees:\n"
      "  Alt+Enter, F11        window or fullscreen\n"
      "  F12                   screenshot: the 320x200 frame as the game made it and a\n"
      "                        1280x960 picture as the window shows it (see --screenshot-folder)\n"
      "  F9, F10               volume 10 % softer, louder\n"
      "  F8                    sound off, or on again\n"
      "\n"
      "Gamepads (plugged in at any time; --gamepad changes the mapping):\n"
      "  d-pad, left stick     the arrow keys: left and right move the cannon, up and down\n"
      "                        stop it\n"
      "  A, B                  fire (Space)\n"
      "  Start                 Enter\n"
      "  Back                  Esc\n"
      "  X, Y                  S and N, the answers to the quit question\n"
      "\n"
      "Settings:\n" +
      SettingsFileHelp() +
      "  --print-config writes one. The command line wins over the environment, which wins over\n"
      "  the file. A flag takes =false (or 0, no, off) to turn off what the environment or the\n"
      "  file turned on.\n";
  if (!settingsFile.empty())
    help += "  Here the settings file is " + Utf8Path(settingsFile) + ".\n";
  help +=
      "\n"
      "Files:\n"
      "  The game keeps SPINDRP.DAT, its pictures, fonts and sounds, and SPINDR.REC, the\n"
      "  high-score table:\n" +
      FilesHelp();
  return help;
}

// Whether the settings file holds the setting's value as a TOML string, in quotes: a choice's and
// a text's; a flag and a number stand bare.
bool InQuotes(const Setting& setting) {
  return setting.kind == SettingKind::kChoice || setting.kind == SettingKind::kText;
}

// A value as the settings file writes it.
std::string FileValue(const Setting& setting) {
  const std::string value = SettingValueText(setting);
  if (!InQuotes(setting)) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", unsigned(byte));
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Comment lines: the words wrapped, each line begun with "# ".
std::string Comment(const std::string& text) {
  const std::string wrapped = Wrapped(text, 0, 0, kHelpColumns - 2);
  std::string comment = "# ";
  for (char c : wrapped) {
    comment += c;
    if (c == '\n') comment += "# ";
  }
  return comment + "\n";
}

std::string PrintedSettings(std::vector<Setting>& settings, const fs::path& settingsFile) {
  const std::string where = settingsFile.empty() ? "the settings file" : Utf8Path(settingsFile);
  std::string file = Comment("Spindropper's settings in effect. Saved as " + where +
                             ", they are read at every start; the command line wins over the "
                             "environment, which wins over this file.");
  for (const Setting& setting : settings) {
    std::string comment = setting.help;
    if (setting.kind == SettingKind::kText) {
      comment += " Empty: not set.";
    } else if (setting.kind == SettingKind::kFlag) {
      comment += " True or false.";
    } else {
      comment += " " + RangeSentence(setting) + ".";
    }
    if (!setting.variable.empty()) comment += " Environment: " + setting.variable + ".";
    file += "\n" + Comment(comment) + setting.name + " = " + FileValue(setting) + "\n";
  }
  return file;
}

CommandLine Stop(const std::string& message) {
  CommandLine result;
  result.action = CommandLine::Action::kStop;
  result.text = std::string(kProgram) + ": " + message +
                "\nTry 'spindropper --help' for the options and what they take.\n";
  return result;
}

// The settings file's values. Returns the message of the first one that is not right.
std::optional<std::string> ReadSettingsFile(const fs::path& path, std::vector<Setting>& settings) {
  const SettingsFileText content = ReadSettingsFileText(path);
  if (!content.error.empty()) return content.error;
  if (!content.exists) return std::nullopt;

  toml::table table;
  try {
    table = toml::parse(content.text, Utf8Path(path));
  } catch (const toml::parse_error& problem) {
    return Utf8Path(path) + ":" + std::to_string(problem.source().begin.line) + ": " +
           std::string(problem.description());
  }
  std::string names;
  for (const Setting& setting : settings) names += (names.empty() ? "" : ", ") + setting.name;

  // The file's keys in the order they stand in it, so that the first fault is the first named.
  std::vector<std::pair<std::string, const toml::node*>> entries;
  for (auto&& [key, node] : table) entries.emplace_back(std::string(key.str()), &node);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.second->source().begin.line < b.second->source().begin.line;
  });

  for (const auto& [key, node] : entries) {
    const std::string where = Utf8Path(path) + ":" + std::to_string(node->source().begin.line);
    const Setting* setting = FindSetting(settings, key);
    if (!setting) {
      return where + ": there is no setting \"" + key + "\"; the settings are " + names;
    }
    std::optional<std::string> text;
    switch (setting->kind) {
      case SettingKind::kFlag:
        if (node->is_boolean()) text = *node->value<bool>() ? "true" : "false";
        break;
      case SettingKind::kNumber:
        if (node->is_integer()) text = std::to_string(*node->value<int64_t>());
        break;
      case SettingKind::kChoice:
      case SettingKind::kText:
        if (node->is_string()) text = *node->value<std::string>();
        break;
    }
    const bool quoted = InQuotes(*setting);
    if (!text) {
      return where + ": " + key + ": must be " + SettingRange(*setting) +
             (quoted ? ", in quotes" : "");
    }
    if (std::optional<std::string> wrong = SetSettingFromText(*setting, *text)) {
      const std::string shown = quoted ? "\"" + *text + "\"" : *text;
      return where + ": " + key + " = " + shown + ": " + *wrong;
    }
  }
  return std::nullopt;
}

// The values of the settings' environment variables. Returns the message of the first one that is
// not right.
std::optional<std::string> ReadEnvironment(const Environment& environment,
                                           const std::vector<Setting>& settings) {
  for (const Setting& setting : settings) {
    if (setting.variable.empty()) continue;
    const std::optional<std::string> value = environment(setting.variable);
    if (!value || value->empty()) continue;
    if (std::optional<std::string> wrong = SetSettingFromText(setting, *value)) {
      return setting.variable + "=" + *value + " (the setting --" + setting.name + "): " + *wrong;
    }
  }
  return std::nullopt;
}

// The arguments with each "--NAME=" of a setting that takes a value given as "--NAME" and an
// empty argument. CLI11 takes nothing after the "=" as no value at all and took the next argument
// instead: "--renderer= --fullscreen" set the renderer to "--fullscreen". Past "--" nothing is
// an option.
std::vector<std::string> SplitEmptyValues(const std::vector<std::string>& arguments,
                                          const std::vector<Setting>& settings) {
  std::vector<std::string> split;
  bool options = true;
  for (const std::string& argument : arguments) {
    if (argument == "--") options = false;
    const bool emptyValue = options && argument.size() > 3 && argument.rfind("--", 0) == 0 &&
                            argument.back() == '=' && argument.find('=') == argument.size() - 1;
    const Setting* setting =
        emptyValue ? FindSetting(settings, argument.substr(2, argument.size() - 3)) : nullptr;
    if (setting && setting->kind != SettingKind::kFlag) {
      split.push_back(argument.substr(0, argument.size() - 1));
      split.emplace_back();
    } else {
      split.push_back(argument);
    }
  }
  return split;
}

// The values of the options given on the command line, `given[i]` for `options[i]`, the option of
// `settings[i]`. Returns the message of the first one that is not right.
std::optional<std::string> TakeGivenOptions(const std::vector<CLI::Option*>& options,
                                            std::vector<std::string>& given,
                                            const std::vector<Setting>& settings) {
  for (std::size_t i = 0; i < settings.size(); ++i) {
    if (options[i]->count() == 0) continue;
    // A list given empty once among others leaves a blank of the join at an end.
    if (settings[i].joinsRepeats) {
      const std::size_t first = given[i].find_first_not_of(' ');
      given[i] = first == std::string::npos
                     ? std::string()
                     : given[i].substr(first, given[i].find_last_not_of(' ') - first + 1);
    }
    if (std::optional<std::string> wrong = SetSettingFromText(settings[i], given[i])) {
      // An empty value ("--volume=", "--volume ''") is as none at all.
      if (given[i].empty()) {
        return "--" + settings[i].name + " needs a value: " + SettingRange(settings[i]);
      }
      return "--" + settings[i].name + " " + given[i] + ": " + *wrong;
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<Setting> SettingsOf(DesktopSettings& settings) {
  std::vector<Setting> table = SettingsOf(settings.host);
  Setting runFolder = TextSetting(
      "run-folder", "SPINDROPPER_RUN_FOLDER", "DIR",
      "Keep SPINDR.REC in the folder DIR, which must exist, and read SPINDRP.DAT there too when "
      "DIR holds one.",
      settings.runFolder);
  runFolder.check = [](const std::string& folder) -> std::optional<std::string> {
    std::error_code error;
    if (fs::is_directory(PathFromUtf8(folder), error)) return std::nullopt;
    return std::string("must be a folder that exists");
  };
  table.push_back(std::move(runFolder));
  table.push_back(TextSetting(
      "record", "SPINDROPPER_RECORD", "FILE",
      "Write a replay of the game into FILE as it is played, replacing the file: the seed and "
      "every key at its moment, which spindropper-headless FILE plays back into the same game, "
      "frame by frame. Attach it to a bug report.",
      settings.record));
  Setting world = TextSetting(
      "world", "SPINDROPPER_WORLD", "URL",
      "Play for the world table of the server at URL (http:// or https://): each start asks it "
      "for a ticket, waiting at most a second, and the run goes to it in the background after "
      "each game whose table took a new entry, from an outbox beside SPINDR.REC. Off by "
      "default: nothing leaves this computer unless a server is named.",
      settings.world);
  world.check = [](const std::string& url) { return WorldUrlProblem(url); };
  table.push_back(std::move(world));
  table.push_back(ChoiceSetting(
      "world-seed", "SPINDROPPER_WORLD_SEED", {"fresh", "today"},
      "The spiders of a run for the world table: a fresh seed for each run, or today's, the same "
      "for every player of the day (UTC), for today's table.",
      settings.worldSeed));
  return table;
}

Environment ProcessEnvironment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const Environment& environment) {
  CommandLine result;
  std::vector<Setting> settings = SettingsOf(result.settings);
  const fs::path settingsFile = SettingsFilePath(environment);

  CLI::App app("", kProgram);
  app.set_help_flag();
  bool help = false;
  bool version = false;
  bool printConfig = false;
  bool worldTable = false;
  std::string watch;
  app.add_flag("-h,--help", help);
  app.add_flag("--version", version);
  app.add_flag("--print-config", printConfig);
  app.add_flag("--world-table", worldTable);
  CLI::Option* watchOption = app.add_option("--watch", watch);
  std::vector<std::string> given(settings.size());
  std::vector<CLI::Option*> options;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const std::string name = "--" + settings[i].name;
    CLI::Option* option = settings[i].kind == SettingKind::kFlag ? app.add_flag(name, given[i])
                                                                 : app.add_option(name, given[i]);
    if (settings[i].joinsRepeats) {
      option->multi_option_policy(CLI::MultiOptionPolicy::Join)->delimiter(' ');
    } else {
      option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    options.push_back(option);
  }
  try {
    // CLI11 takes the arguments last first.
    const std::vector<std::string> split = SplitEmptyValues(arguments, settings);
    std::vector<std::string> reversed(split.rbegin(), split.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& problem) {
    std::string message = problem.what();
    // "--window-scale: 1 required N missing": say what the value should be.
    for (const Setting& setting : settings) {
      if (message.rfind("--" + setting.name + ":", 0) == 0) {
        message = "--" + setting.name + " needs a value: " + SettingRange(setting);
      }
    }
    return Stop(message);
  }

  // The file first, then the environment over it, then the command line over both. Returns the
  // message of the first value that is not right.
  auto takeSettings = [&]() -> std::optional<std::string> {
    std::optional<std::string> wrong = ReadSettingsFile(settingsFile, settings);
    if (!wrong) wrong = ReadEnvironment(environment, settings);
    if (!wrong) wrong = TakeGivenOptions(options, given, settings);
    return wrong;
  };

  // The help is shown whatever else is wrong. Its text gives the defaults, so it is written
  // before the settings are taken; they are taken for the places of the files it ends with.
  if (help) {
    result.action = CommandLine::Action::kShowText;
    result.helpAsked = true;
    result.text = HelpText(settings, settingsFile);
    if (std::optional<std::string> wrong = takeSettings()) {
      result.settings = DesktopSettings{};
      result.text +=
          "\n  The settings are not right, so the places below are those without them:\n  " +
          *wrong + "\n";
    }
    return result;
  }
  if (version) {
    result.action = CommandLine::Action::kShowText;
    result.text = VersionText() + "\n";
    return result;
  }

  if (std::optional<std::string> wrong = takeSettings()) return Stop(*wrong);

  if (printConfig) {
    result.action = CommandLine::Action::kShowText;
    result.text = PrintedSettings(settings, settingsFile);
    return result;
  }
  if (worldTable) {
    if (result.settings.world.empty()) {
      return Stop("--world-table: name the world table's server with --world URL, " +
                  std::string("SPINDROPPER_WORLD or world = \"URL\" in the settings file"));
    }
    result.action = CommandLine::Action::kWorldTable;
    return result;
  }
  if (watchOption->count() > 0) {
    if (watch.empty()) return Stop("--watch needs a replay: a file, a URL or a replay's id");
    result.action = CommandLine::Action::kWatch;
    result.watchSource = watch;
  }
  return result;
}

std::string VersionText() {
  return std::string("spindropper ") + kSpindropperVersion + " (commit " + kSpindropperCommit + ")";
}

namespace {

// The key a settings file's line sets, when it is a plain `KEY = VALUE` line of the top table.
std::string KeyOfLine(const std::string& line) {
  std::size_t at = 0;
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
  std::size_t end = at;
  while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) ||
                               line[end] == '-' || line[end] == '_')) {
    ++end;
  }
  std::size_t equals = end;
  while (equals < line.size() && (line[equals] == ' ' || line[equals] == '\t')) ++equals;
  if (end == at || equals >= line.size() || line[equals] != '=') return {};
  return line.substr(at, end - at);
}

// Sets a key of the settings file's top table (its lines before the first [table] line): the
// value of each of its lines is replaced, a comment after it kept; without one, a line is added
// at the table's end, where a new key goes.
void SetTopKey(std::vector<std::string>& lines, const std::string& key, const std::string& value) {
  std::size_t topEnd = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t first = lines[i].find_first_not_of(" \t");
    if (first != std::string::npos && lines[i][first] == '[') {
      topEnd = i;
      break;
    }
  }
  bool found = false;
  for (std::size_t i = 0; i < topEnd; ++i) {
    if (KeyOfLine(lines[i]) != key) continue;
    // A number or a truth value holds no '#': from there on the line is a comment.
    const std::size_t equals = lines[i].find('=');
    std::size_t comment = lines[i].find('#', equals);
    if (comment != std::string::npos) {
      while (comment > equals + 1 &&
             (lines[i][comment - 1] == ' ' || lines[i][comment - 1] == '\t'))
        --comment;
    }
    lines[i] = key + " = " + value + (comment == std::string::npos ? "" : lines[i].substr(comment));
    found = true;
  }
  if (!found) lines.insert(lines.begin() + std::ptrdiff_t(topEnd), key + " = " + value);
}

// Puts the lines in place of the file in one step, or not at all: written beside it as FILE.new
// (its folder made when missing), given the old file's permissions (a file kept private stays
// private) and renamed over it. Returns what went wrong, or nothing.
std::optional<std::string> ReplaceFile(const fs::path& file,
                                       const std::vector<std::string>& lines) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    return Utf8Path(file.parent_path()) + ": the folder could not be made: " + error.message();
  }
  fs::path fresh = file;
  fresh += ".new";
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    out.close();
    if (!out) {
      fs::remove(fresh, error);
      return Utf8Path(fresh) + ": cannot be written";
    }
  }
  const fs::file_status old = fs::status(file, error);
  if (!error && fs::exists(old)) fs::permissions(fresh, old.permissions(), error);
  fs::rename(fresh, file, error);
  if (error) {
    fs::remove(fresh, error);
    return Utf8Path(file) + ": cannot be replaced";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KeepSoundLevel(const fs::path& settingsFile, int volumePercent,
                                          bool muted) {
  if (settingsFile.empty()) return std::string("there is no settings file (no home folder)");
  std::vector<std::string> lines;
  const SettingsFileText content = ReadSettingsFileText(settingsFile);
  if (!content.error.empty()) return content.error;
  if (content.exists) {
    std::istringstream in(content.text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  } else {
    lines.push_back("# Spindropper's settings; spindropper --print-config writes them all.");
  }
  SetTopKey(lines, "volume", std::to_string(volumePercent));
  SetTopKey(lines, "mute", muted ? "true" : "false");
  // A settings file that is a link (to a folder of the player's own settings, say) stays one: the
  // new text replaces the file it names, made where it names when it is not there yet.
  fs::path target;
  if (const int error = FollowLinks(SystemFiles(), settingsFile, target)) {
    // A folder on the way that is no folder: the file is missing, and its folder is made.
    if (error != ENOTDIR) {
      return Utf8Path(settingsFile) + ": cannot be followed: " + std::strerror(error);
    }
    target = settingsFile;
  }
  return ReplaceFile(target, lines);
}

std::string SoundLevelNotKeptLine(int startVolumePercent, bool startMuted, int volumePercent,
                                  bool muted, const std::string& why) {
  const bool volume = volumePercent != startVolumePercent;
  const bool mute = muted != startMuted;
  const char* what = volume && mute ? "the volume and the mute were"
                     : mute         ? "the mute was"
                                    : "the volume was";
  return std::string("Spindropper: ") + what + " not kept: " + why;
}

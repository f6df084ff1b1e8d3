#include "app/desktop/desktop_settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/desktop/desktop_places.h"
#include "app/desktop/settings_file.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Action = CommandLine::Action;
using Variables = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so it stays valid after the caller's map is gone. A
// name that is missing gives nullopt, while a name set to "" gives an empty string; the reader has
// to tell the two apart itself.
Environment EnvironmentOf(Variables variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The settings that a case looks at, as one line: "fullscreen=1 scale=3 nosound=0 run=".
std::string Summary(const DesktopSettings& settings) {
  // std::to_string turns each bool into 0 or 1, which is why the expected strings carry digits.
  // The run folder comes last, so an empty one leaves the line ending in "run=".
  return "fullscreen=" + std::to_string(settings.host.fullscreen) +
         " scale=" + std::to_string(settings.host.windowScale) +
         " nosound=" + std::to_string(settings.host.soundOff) + " run=" + settings.runFolder;
}

// A home of its own for each test, where the settings file lies.
class SettingsTest : public ::testing::Test {
 protected:
  // An ofstream does not create missing folders, so without this step WriteFile would fail without
  // a word and the tests would run with no settings file.
  SettingsTest() { fs::create_directories(home_ / ".config" / "spindropper"); }

  // Opening truncates, so a second call replaces the earlier text. The stream is a temporary that
  // closes at the end of the statement, so the text is on disk before the next Read.
  void WriteFile(const std::string& text) {
    std::ofstream(home_ / ".config" / "spindropper" / "spindropper.conf") << text;
  }

  // emplace adds HOME only when the case has not set one itself. The map is taken by value, so the
  // addition does not reach the caller's variables.
  CommandLine Read(const std::vector<std::string>& arguments, Variables variables = {}) {
    variables.emplace("HOME", home_.Path().string());
    return ReadCommandLine(arguments, EnvironmentOf(variables));
  }

  TempFolder home_;
};

// In each row exactly one of the last two fields is non-null, and the test picks its branch by
// `settings` alone.
struct LineCase {
  std::vector<std::string> arguments;
  Variables variables;
  const char* settings;  // the summary when the game runs; null when the line stops
  const char* message;   // a piece of the message when it stops
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// LineCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LineCase& line, std::ostream* out) {
  for (const std::string& argument : line.arguments) *out << "'" << argument << "' ";
  for (const auto& [name, value] : line.variables) *out << name << "=" << value << " ";
}

const LineCase kLines[] = {
    // Good lines and what they set.
    {{}, {}, "fullscreen=0 scale=3 nosound=0 run=", nullptr},
    {{"--fullscreen"}, {}, "fullscreen=1 scale=3 nosound=0 run=", nullptr},
    {{"--fullscreen=no", "--nosound"}, {}, "fullscreen=0 scale=3 nosound=1 run=", nullptr},
    {{"--window-scale", "5"}, {}, "fullscreen=0 scale=5 nosound=0 run=", nullptr},
    {{"--window-scale=16"}, {}, "fullscreen=0 scale=16 nosound=0 run=", nullptr},
    {{"--window-scale", "1", "--window-scale", "4"},
     {},
     "fullscreen=0 scale=4 nosound=0 run=",
     nullptr},
    {{"--run-folder", "/"}, {}, "fullscreen=0 scale=3 nosound=0 run=/", nullptr},
    // The environment under the command line.
    {{},
     {{"SPINDROPPER_SCALE", "2"}, {"SPINDROPPER_NOSOUND", "1"}},
     "fullscreen=0 scale=2 nosound=1 run=",
     nullptr},
    {{"--window-scale", "6", "--nosound=off"},
     {{"SPINDROPPER_SCALE", "2"}, {"SPINDROPPER_NOSOUND", "yes"}},
     "fullscreen=0 scale=6 nosound=0 run=",
     nullptr},
    {{},
     {{"SPINDROPPER_SCALE", ""}, {"SPINDROPPER_FULLSCREEN", "TRUE"}},
     "fullscreen=1 scale=3 nosound=0 run=",
     nullptr},
    {{}, {{"SPINDROPPER_RUN_FOLDER", "/"}}, "fullscreen=0 scale=3 nosound=0 run=/", nullptr},
    // Bad values, each named with what it takes.
    {{"--window-scale", "0"}, {}, nullptr, "--window-scale 0: must be a whole number from 1 to 16"},
    {{"--window-scale", "17"},
     {},
     nullptr,
     "--window-scale 17: must be a whole number from 1 to 16"},
    {{"--window-scale", "abc"}, {}, nullptr, "--window-scale abc: must be a whole number from 1"},
    {{"--window-scale", "2.5"}, {}, nullptr, "--window-scale 2.5: must be a whole number from 1"},
    {{"--window-scale="}, {}, nullptr, "--window-scale needs a value: a whole number from 1"},
    // Nothing after "=" is an empty value, not a sign to take the next argument.
    {{"--window-scale=", "4"}, {}, nullptr, "The following argument was not expected: 4"},
    {{"--window-scale", ""}, {}, nullptr, "--window-scale needs a value: a whole number from 1"},
    {{"--run-folder=", "--fullscreen"}, {}, "fullscreen=1 scale=3 nosound=0 run=", nullptr},
    {{"--window-scale"}, {}, nullptr, "--window-scale needs a value: a whole number from 1 to 16"},
    {{"--fullscreen=maybe"}, {}, nullptr, "--fullscreen maybe: must be true or false"},
    {{"--run-folder", "/no/such/folder"},
     {},
     nullptr,
     "--run-folder /no/such/folder: must be a folder that exists"},
    {{"--bogus"}, {}, nullptr, "--bogus"},
    {{"extra"}, {}, nullptr, "extra"},
    {{},
     {{"SPINDROPPER_SCALE", "abc"}},
     nullptr,
     "SPINDROPPER_SCALE=abc (the setting --window-scale): must be a whole number from 1 to 16"},
    {{}, {{"SPINDROPPER_SCALE", "5x"}}, nullptr, "SPINDROPPER_SCALE=5x"},
    {{},
     {{"SPINDROPPER_NOSOUND", "maybe"}},
     nullptr,
     "SPINDROPPER_NOSOUND=maybe (the setting --nosound): must be true or false"},
    // A bad variable stops the program even when the command line sets the same setting: the
    // player sees what is wrong instead of a value taken silently from one place and not another.
    {{"--window-scale", "2"}, {{"SPINDROPPER_SCALE", "99"}}, nullptr, "SPINDROPPER_SCALE=99"},
};

// SettingsTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class CommandLineTest : public SettingsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineTest, GivesTheSettingsOrStopsNamingWhatIsWrong) {
  const LineCase& line = GetParam();
  const CommandLine result = Read(line.arguments, line.variables);
  if (line.settings) {
    // An unexpected stop ends the test here and prints its message, which says more than a
    // mismatch between default settings would.
    ASSERT_EQ(result.action, Action::kRun) << result.text;
    EXPECT_EQ(Summary(result.settings), line.settings);
  } else {
    ASSERT_EQ(result.action, Action::kStop);
    EXPECT_NE(result.text.find(line.message), std::string::npos) << result.text;
    // rfind with position 0 can match only at the very start, so this checks the prefix, not just
    // that the words occur somewhere.
    EXPECT_EQ(result.text.rfind("spindropper: ", 0), 0u) << result.text;
    EXPECT_NE(result.text.find("--help"), std::string::npos) << result.text;
  }
}

// The cases are named by their index in the array, so a row inserted in the middle shifts the
// names of those after it; a test filter that uses a number must follow.
INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLines));

TEST_F(SettingsTest, HelpAndVersionAreShownWhateverElseIsWrong) {
  WriteFile("window-scale = 99\n");
  // All three sources hold a bad scale here: 99 in the file, 0 on the line and "x" in the
  // variable. Any of them alone would stop a start without --help.
  const CommandLine help = Read({"--window-scale", "0", "--help"}, {{"SPINDROPPER_SCALE", "x"}});
  ASSERT_EQ(help.action, Action::kShowText);
  EXPECT_TRUE(help.helpAsked);
  // Every setting with its option, its variable and what it takes, whatever the lines' breaks.
  std::string words;
  // Runs of spaces and newlines shrink to one space and leading ones are dropped, so
  // "Environment:" followed by a line break and an indented name still matches the one-space
  // phrase searched for below.
  for (const char c : help.text) {
    if (c != ' ' && c != '\n') {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  DesktopSettings settings;
  // The expected names come from the program's own list of settings, so a setting added there
  // without its help text fails here.
  for (const Setting& setting : SettingsOf(settings)) {
    EXPECT_NE(words.find("--" + setting.name), std::string::npos) << setting.name;
    EXPECT_NE(words.find("Environment: " + setting.variable), std::string::npos) << setting.name;
  }
  EXPECT_NE(words.find("A whole number from 1 to 16; default 3."), std::string::npos) << words;
  EXPECT_NE(words.find((home_ / ".config/spindropper/spindropper.conf").string()),
            std::string::npos);

  // With both -h and --version given, only the action is checked; which of the two texts wins is
  // left open.
  const CommandLine version = Read({"-h", "--version"});
  EXPECT_EQ(version.action, Action::kShowText);
  const CommandLine versionAlone = Read({"--version"});
  ASSERT_EQ(versionAlone.action, Action::kShowText);
  EXPECT_EQ(versionAlone.text.rfind("spindropper 1.0 (commit ", 0), 0u) << versionAlone.text;
  // The prefix check above would also pass with an empty commit, so this one rules out "(commit
  // )".
  EXPECT_EQ(versionAlone.text.find("commit )"), std::string::npos) << versionAlone.text;
}

// --help ends with the places of the files for this start, so it takes the run folder from the
// file, the environment and the command line as a start would; settings that are not right leave
// the places as they are without any, and the help says why.
TEST_F(SettingsTest, HelpTakesTheRunFolderInEffectForItsPlaces) {
  // The three folders really exist because a run folder that does not exist is refused, and they
  // differ so that the result tells which source won.
  TempFolder fromFile;
  TempFolder fromVariable;
  TempFolder fromLine;
  WriteFile("run-folder = \"" + fromFile.Path().string() + "\"\n");
  const Variables variable = {{"SPINDROPPER_RUN_FOLDER", fromVariable.Path().string()}};
  const struct {
    std::vector<std::string> arguments;
    Variables variables;
    // The file names its folder in all three cases, and each later row adds a stronger source:
    // file, then variable, then command line.
    std::string runFolder;
  } cases[] = {
      {{"--help"}, {}, fromFile.Path().string()},
      {{"--help"}, variable, fromVariable.Path().string()},
      {{"--run-folder", fromLine.Path().string(), "--help"}, variable, fromLine.Path().string()},
  };
  for (const auto& line : cases) {
    const CommandLine help = Read(line.arguments, line.variables);
    ASSERT_EQ(help.action, Action::kShowText);
    EXPECT_TRUE(help.helpAsked);
    EXPECT_EQ(help.settings.runFolder, line.runFolder);
  }

  // This replaces the run-folder line as well. The single bad value drops even the valid
  // --run-folder of the command line: the help carries an empty run folder and the default scale
  // 3.
  WriteFile("window-scale = 99\n");
  const CommandLine help = Read({"--run-folder", fromLine.Path().string(), "--help"});
  ASSERT_EQ(help.action, Action::kShowText);
  EXPECT_EQ(help.settings.runFolder, "");
  EXPECT_EQ(help.settings.host.windowScale, 3);
  EXPECT_NE(help.text.find("spindropper.conf:1: window-scale = 99: must be a whole number"),
            std::string::npos)
      << help.text;
}

TEST_F(SettingsTest, TheFileIsUnderTheEnvironmentAndTheCommandLine) {
  WriteFile("# mine\nwindow-scale = 2\nfullscreen = true\nnosound = true\n");
  EXPECT_EQ(Summary(Read({}).settings), "fullscreen=1 scale=2 nosound=1 run=");
  // Sources are merged setting by setting: the variable replaces only the scale, 2 by 4, while
  // fullscreen and nosound still come from the file.
  EXPECT_EQ(Summary(Read({}, {{"SPINDROPPER_SCALE", "4"}}).settings),
            "fullscreen=1 scale=4 nosound=1 run=");
  // The scale is 2 in the file, 4 in the variable and 5 on the line, and 5 wins. --fullscreen=0
  // also shows that an option can turn off what the file turned on.
  EXPECT_EQ(
      Summary(Read({"--window-scale=5", "--fullscreen=0"}, {{"SPINDROPPER_SCALE", "4"}}).settings),
      "fullscreen=0 scale=5 nosound=1 run=");
}

TEST_F(SettingsTest, TheFileIsFoundThroughXdgConfigHome) {
  TempFolder config;
  fs::create_directories(config / "spindropper");
  std::ofstream(config / "spindropper" / "spindropper.conf") << "window-scale = 7\n";
  // Both files exist with different scales, so 7 or 2 tells which one was read.
  WriteFile("window-scale = 2\n");
  EXPECT_EQ(Read({}, {{"XDG_CONFIG_HOME", config.Path().string()}}).settings.host.windowScale, 7);
  // A relative XDG_CONFIG_HOME is passed over, as the XDG rules ask.
  EXPECT_EQ(Read({}, {{"XDG_CONFIG_HOME", "relative"}}).settings.host.windowScale, 2);
}

TEST_F(SettingsTest, AFileThatIsNotRightStopsWithItsLine) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"window-scale = 3\nfulscreen = true\n",
       "spindropper.conf:2: there is no setting \"fulscreen\"; the settings are fullscreen, "},
      {"window-scale = 40\n",
       "spindropper.conf:1: window-scale = 40: must be a whole number from 1"},
      {"\n\nwindow-scale = \"2\"\n", "spindropper.conf:3: window-scale: must be a whole number"},
      {"fullscreen = 1\n", "spindropper.conf:1: fullscreen: must be true or false"},
      {"run-folder = 3\n", "spindropper.conf:1: run-folder: must be a folder, in quotes"},
      {"run-folder = \"/no/such\"\n",
       "spindropper.conf:1: run-folder = \"/no/such\": must be a folder that exists"},
      {"fullscreen = \n", "spindropper.conf:1: "},
      {"[window]\nscale = 2\n", "spindropper.conf:1: there is no setting \"window\""},
  };
  for (const auto& faulty : cases) {
    WriteFile(faulty.file);
    const CommandLine result = Read({});
    ASSERT_EQ(result.action, Action::kStop) << faulty.file;
    EXPECT_NE(result.text.find(faulty.message), std::string::npos) << result.text;
  }
  // The file has to go first, since create_directory fails where a regular file stands. A folder
  // under the settings file's name must stop the start and not pass for a missing file.
  fs::remove(home_ / ".config/spindropper/spindropper.conf");
  fs::create_directory(home_ / ".config/spindropper/spindropper.conf");
  EXPECT_EQ(Read({}).action, Action::kStop);
}

// Only a regular file of a bounded size is read as the settings file; anything else stops the
// start with the file and why, at once: a named pipe blocked it for ever, a link to /dev/zero was
// read until the memory ran out, a link that loops was taken as no file. Keeping the volume reads
// the file the same way, and so no longer writes through a link to anything but a file.
TEST_F(SettingsTest, OnlyARegularFileOfBoundedSizeIsReadAndAnythingElseIsNamed) {
  const fs::path file = home_ / ".config" / "spindropper" / "spindropper.conf";
  const struct {
    const char* what;
    std::function<void()> make;
    const char* message;
  } cases[] = {
      {"a named pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       ": is not a regular file (a named pipe or a device), so it is not read"},
      // Never a link to a real device here: keeping the volume once wrote through the link and
      // renamed its file over the device.
      {"a link to a named pipe",
       [&] {
         ASSERT_EQ(::mkfifo((home_ / "pipe").c_str(), 0600), 0);
         fs::create_symlink(home_ / "pipe", file);
       },
       ": is not a regular file (a named pipe or a device), so it is not read"},
      {"a link that loops",
       [&] {
         fs::create_symlink("loop.conf", file);
         fs::create_symlink("spindropper.conf", file.parent_path() / "loop.conf");
       },
       ": cannot be read: Too many levels of symbolic links"},
      {"larger than 1 MiB",
       [&] {
         WriteFile("volume = 50\n");
         fs::resize_file(file, kSettingsFileMaxBytes + 1);
       },
       ": is larger than 1024 KiB, too large for a settings file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    fs::remove(file.parent_path() / "loop.conf");
    fs::remove(home_ / "pipe");
    c.make();
    // A read that blocks is let go after a while, by opening the pipe's other end: the test then
    // fails instead of hanging.
    std::future<CommandLine> reading = std::async(std::launch::async, [&] { return Read({}); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the settings file's read is still waiting";
      const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    const CommandLine result = reading.get();
    ASSERT_EQ(result.action, Action::kStop) << result.text;
    EXPECT_EQ(result.text.rfind("spindropper: " + file.string() + c.message, 0), 0u) << result.text;
    std::error_code error;
    const fs::file_type before = fs::status(file, error).type();
    const std::optional<std::string> kept = KeepSoundLevel(file, 40, true);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, file.string() + c.message);
    EXPECT_EQ(fs::status(file, error).type(), before) << "written over";
  }
  // A file of exactly the largest size is read.
  fs::remove(file);
  WriteFile(std::string(kSettingsFileMaxBytes - 12, '#') + "\nvolume = 50");
  ASSERT_EQ(fs::file_size(file), kSettingsFileMaxBytes);
  const CommandLine largest = Read({});
  ASSERT_EQ(largest.action, Action::kRun) << largest.text;
  EXPECT_EQ(largest.settings.host.volumePercent, 50);
}

// What --print-config writes, read back as the settings file, gives the same settings: the file
// a player saves from it starts the game as the options did.
TEST_F(SettingsTest, PrintedSettingsReadBackAsTheSame) {
  // Spaces, quotes and a backslash in the name make the printed value need escaping; written out
  // raw, it would not read back as the same path. The folder must exist or the option would be
  // refused.
  const fs::path folder = home_ / "a \"quoted\" \\ folder";
  fs::create_directory(folder);
  const CommandLine printed =
      Read({"--print-config", "--window-scale", "2", "--run-folder", folder.string(), "--nosound"},
           {{"SPINDROPPER_FULLSCREEN", "1"}});
  ASSERT_EQ(printed.action, Action::kShowText) << printed.text;
  // The newlines on both sides demand a whole line, so the text inside a comment would not satisfy
  // it.
  EXPECT_NE(printed.text.find("\nwindow-scale = 2\n"), std::string::npos) << printed.text;
  WriteFile(printed.text);
  // There are no options or variables this time, so everything in the summary below must come from
  // the printed file.
  const CommandLine read = Read({});
  ASSERT_EQ(read.action, Action::kRun) << read.text;
  EXPECT_EQ(Summary(read.settings), "fullscreen=1 scale=2 nosound=1 run=" + folder.string());
  for (std::size_t at = 0, end = 0; at < printed.text.size(); at = end + 1) {
    // end - at is the length of the line without its newline, so 80 characters pass and 81 fail.
    end = printed.text.find('\n', at);
    EXPECT_LE(end - at, 80u) << printed.text.substr(at, end - at);
  }
}

// The player's keys, gamepad and sound, from each of the three sources, with a clear message for a
// name the settings do not know.
TEST_F(SettingsTest, KeysGamepadAndSoundAreCheckedWhereverTheyComeFrom) {
  WriteFile("keys = \"A=Left D=Right\"\nvolume = 40\nmute-when-inactive = true\n");
  // The keys, volume and mute-when-inactive come from the file while gamepad and mute come from
  // the line, so one result shows both sources merged.
  const CommandLine fromFile = Read({"--gamepad", "B=none", "--mute"});
  ASSERT_EQ(fromFile.action, Action::kRun) << fromFile.text;
  EXPECT_EQ(fromFile.settings.host.keys, "A=Left D=Right");
  EXPECT_EQ(fromFile.settings.host.gamepad, "B=none");
  EXPECT_EQ(fromFile.settings.host.volumePercent, 40);
  EXPECT_TRUE(fromFile.settings.host.muted);
  EXPECT_TRUE(fromFile.settings.host.muteWhenInactive);

  WriteFile("keys = \"A=Left Q=Lfet\"\n");
  const CommandLine badFile = Read({});
  ASSERT_EQ(badFile.action, Action::kStop);
  EXPECT_NE(badFile.text.find("spindropper.conf:1: keys = \"A=Left Q=Lfet\": 'Lfet' (for Q) is "
                              "not a keystroke"),
            std::string::npos)
      << badFile.text;
  // An empty file is valid and clears the bad keys line, so the messages checked next can come
  // only from the option or the variable.
  WriteFile("");
  const CommandLine badKey = Read({"--keys", "Shift=Up"});
  ASSERT_EQ(badKey.action, Action::kStop);
  EXPECT_NE(badKey.text.find("--keys Shift=Up: unknown key name 'Shift': the keys are A to Z"),
            std::string::npos)
      << badKey.text;
  const CommandLine badPad = Read({}, {{"SPINDROPPER_GAMEPAD", "Guide=Esc"}});
  ASSERT_EQ(badPad.action, Action::kStop);
  // The value itself holds an equals sign: the variable's name ends at the first one and
  // "Guide=Esc" is what follows.
  EXPECT_NE(badPad.text.find("SPINDROPPER_GAMEPAD=Guide=Esc (the setting --gamepad): unknown "
                             "gamepad control 'Guide'"),
            std::string::npos)
      << badPad.text;
  const CommandLine loud = Read({"--volume", "101"});
  EXPECT_EQ(loud.action, Action::kStop);
}

// The key and gamepad lists given more than once are joined: a second --keys no longer drops the
// first without a word, and a key given twice so is named. Any other setting takes the last.
TEST_F(SettingsTest, RepeatedListsAreJoinedAndOtherSettingsTakeTheLast) {
  const CommandLine joined =
      Read({"--keys", "A=Left", "--keys=D=Right W=Up", "--gamepad", "B=none", "--gamepad", "Y=G",
            "--renderer", "software", "--renderer=auto"});
  ASSERT_EQ(joined.action, Action::kRun) << joined.text;
  EXPECT_EQ(joined.settings.host.keys, "A=Left D=Right W=Up");
  EXPECT_EQ(joined.settings.host.gamepad, "B=none Y=G");
  EXPECT_EQ(joined.settings.host.renderer, "auto");
  EXPECT_EQ(Read({"--keys=", "--keys", "A=Left"}).settings.host.keys, "A=Left");

  const CommandLine twice = Read({"--keys", "A=Left", "--keys", "A=Right"});
  ASSERT_EQ(twice.action, Action::kStop);
  EXPECT_NE(twice.text.find("--keys A=Left A=Right: the key A is remapped twice"),
            std::string::npos)
      << twice.text;
  const CommandLine emptyChoice = Read({"--renderer=", "--fullscreen"});
  ASSERT_EQ(emptyChoice.action, Action::kStop);
  EXPECT_NE(emptyChoice.text.find("--renderer needs a value: one of auto, accelerated or software"),
            std::string::npos)
      << emptyChoice.text;
}

TEST_F(SettingsTest, TheVolumeAndMuteTheHotkeysLeftAreKeptAndTheRestOfTheFileStays) {
  const fs::path file = home_ / ".config" / "spindropper" / "spindropper.conf";
  WriteFile("# my settings\nwindow-scale = 2  # big\nvolume = 100\n\n[later]\nx = 1\n");
  // nullopt means the level was written; otherwise the result holds a value that tells of the
  // failure.
  ASSERT_EQ(KeepSoundLevel(file, 60, true), std::nullopt);
  std::ifstream in(file);
  // Braces keep this a variable; with parentheses the line would parse as a function declaration.
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The volume is changed in place, but mute had no line yet. It goes in before "[later]", because
  // below that header it would belong to the table and not to the top-level settings.
  EXPECT_EQ(text,
            "# my settings\nwindow-scale = 2  # big\nvolume = 60\n\nmute = true\n[later]\nx = 1\n");

  // Without a file yet, one is made that the program reads back.
  fs::remove(file);
  ASSERT_EQ(KeepSoundLevel(file, 30, false), std::nullopt);
  const CommandLine read = Read({});
  ASSERT_EQ(read.action, Action::kRun) << read.text;
  EXPECT_EQ(read.settings.host.volumePercent, 30);
  EXPECT_FALSE(read.settings.host.muted);
  // An empty path names no file to write, so it must report a failure.
  EXPECT_NE(KeepSoundLevel({}, 30, false), std::nullopt);
}

// What the hotkeys changed is what the line names when it cannot be kept, with why: in a home
// where the settings' folder cannot be made, F8 alone left "the volume was not kept" and the name
// of a new file beside the settings file.
TEST_F(SettingsTest, AChangeThatCannotBeKeptNamesWhatChangedAndWhy) {
  const fs::path file = home_ / "not-a-folder" / "spindropper" / "spindropper.conf";
  std::ofstream(home_ / "not-a-folder") << "a file where the folders would go\n";
  const std::optional<std::string> wrong = KeepSoundLevel(file, 100, true);
  ASSERT_TRUE(wrong.has_value());
  EXPECT_EQ(*wrong, (home_ / "not-a-folder" / "spindropper").string() +
                        ": the folder could not be made: Not a directory");
  EXPECT_EQ(SoundLevelNotKeptLine(100, false, 100, true, "why"),
            "Spindropper: the mute was not kept: why");
  EXPECT_EQ(SoundLevelNotKeptLine(100, true, 60, true, "why"),
            "Spindropper: the volume was not kept: why");
  EXPECT_EQ(SoundLevelNotKeptLine(100, false, 60, true, "why"),
            "Spindropper: the volume and the mute were not kept: why");
}

// A settings file kept elsewhere and linked in (a folder of the player's own settings), or kept
// private, stays so: the change is written into the file the link names, with its permissions,
// and a comment after the value stays too.
TEST_F(SettingsTest, KeepingTheVolumeWritesThroughALinkAndKeepsTheFilesPermissions) {
  TempFolder mine;
  const fs::path file = home_ / ".config" / "spindropper" / "spindropper.conf";
  const fs::path kept = mine / "spindropper.conf";
  std::ofstream(kept) << "window-scale = 2\nvolume = 30  # quiet\n";
  // Owner read and write only (0600) is narrower than the usual mode of a new file, so a copy made
  // with default permissions would show up in the check below.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(kept, file);
  ASSERT_EQ(KeepSoundLevel(file, 40, false), std::nullopt);
  // Writing a new file and renaming it over the link's own path would leave a regular file here
  // and the player's linked file unchanged.
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(fs::read_symlink(file), kept);
  std::ifstream in(kept);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Without a table header in the file, the missing mute line simply goes at the end.
  EXPECT_EQ(text, "window-scale = 2\nvolume = 40  # quiet\nmute = false\n");
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // One entry means that no temporary or backup file was left beside the settings.
  EXPECT_EQ(std::distance(fs::directory_iterator(mine.Path()), fs::directory_iterator()), 1);

  // A link whose file is not there yet: the file is made where the link points.
  fs::remove(file);
  // Removing a link takes away only the link, so the file it named needs its own removal.
  fs::remove(kept);
  // A relative target counts from the folder of the link, not from the working folder: from
  // .config/spindropper it leads to .config/elsewhere.conf.
  fs::create_symlink("../elsewhere.conf", file);
  ASSERT_EQ(KeepSoundLevel(file, 70, true), std::nullopt);
  EXPECT_TRUE(fs::is_symlink(file));
  EXPECT_EQ(Read({}).settings.host.volumePercent, 70);
  EXPECT_TRUE(fs::is_regular_file(home_ / ".config" / "elsewhere.conf"));
}

TEST(ScreenshotFolder, IsThePicturesFolderOrTheGamesOwn) {
  TempFolder home;
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Imagens\"\n";
  const std::string homePath = home.Path().string();
  // The $HOME in the user-dirs file is expanded with the HOME of the environment passed in, not
  // that of the process running the test.
  EXPECT_EQ(PicturesFolder(EnvironmentOf({{"HOME", homePath}})), home / "Imagens");
  EXPECT_EQ(PicturesFolder(EnvironmentOf({{"HOME", homePath}, {"XDG_PICTURES_DIR", "/pics"}})),
            fs::path("/pics"));
  // /nowhere has no user-dirs file, so the default name Pictures is used, and the folder need not
  // exist. Without HOME there is nothing to build on, and the path is empty.
  EXPECT_EQ(PicturesFolder(EnvironmentOf({{"HOME", "/nowhere"}})), fs::path("/nowhere/Pictures"));
  EXPECT_EQ(PicturesFolder(EnvironmentOf({})), fs::path());

  // A game run from its own folder (it holds the data file) keeps its screenshots there.
  TempFolder own;
  // One byte is enough, as the presence of the file decides and not its contents.
  own.Write("SPINDRP.DAT", {1});
  ProgramOptions ownOptions;
  ownOptions.runFolder = own.Path();
  EXPECT_EQ(ScreenshotFolder(ownOptions, EnvironmentOf({{"HOME", homePath}})), own.Path());
  TempFolder elsewhere;
  ProgramOptions installed;
  installed.runFolder = elsewhere.Path();
  // The data file is found through a named place, while the run folder lacks it. That does not
  // make the game run from its own folder, so the screenshots go to a Spindropper folder under the
  // pictures.
  installed.namedPlaces.push_back({"SPINDRP.DAT", own.Path()});
  EXPECT_EQ(ScreenshotFolder(installed, EnvironmentOf({{"HOME", homePath}})),
            home / "Imagens" / "Spindropper");
}

}  // namespace

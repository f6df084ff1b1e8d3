#include "app/desktop/desktop_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Action = CommandLine::Action;
using Variables = std::map<std::string, std::string>;

Environment EnvironmentOf(Variables variables) {
  return [variables](const std::string& name) -> std::optional<std::string> {
    const auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
}

// The settings that a case looks at, as one line: "fullscreen=1 scale=3 nosound=0 run=".
std::string Summary(const DesktopSettings& settings) {
  return "fullscreen=" + std::to_string(settings.host.fullscreen) +
         " scale=" + std::to_string(settings.host.windowScale) +
         " nosound=" + std::to_string(settings.host.soundOff) + " run=" + settings.runFolder;
}

// A home of its own for each test, where the settings file lies.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { fs::create_directories(home_ / ".config" / "spindropper"); }

  void WriteFile(const std::string& text) {
    std::ofstream(home_ / ".config" / "spindropper" / "spindropper.conf") << text;
  }

  CommandLine Read(const std::vector<std::string>& arguments, Variables variables = {}) {
    variables.emplace("HOME", home_.Path().string());
    return ReadCommandLine(arguments, EnvironmentOf(variables));
  }

  TempFolder home_;
};

struct LineCase {
  std::vector<std::string> arguments;
  Variables variables;
  const char* settings;  // the summary when the game runs; null when the line stops
  const char* message;   // a piece of the message when it stops
};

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

class CommandLineTest : public SettingsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineTest, GivesTheSettingsOrStopsNamingWhatIsWrong) {
  const LineCase& line = GetParam();
  const CommandLine result = Read(line.arguments, line.variables);
  if (line.settings) {
    ASSERT_EQ(result.action, Action::kRun) << result.text;
    EXPECT_EQ(Summary(result.settings), line.settings);
  } else {
    ASSERT_EQ(result.action, Action::kStop);
    EXPECT_NE(result.text.find(line.message), std::string::npos) << result.text;
    EXPECT_EQ(result.text.rfind("spindropper: ", 0), 0u) << result.text;
    EXPECT_NE(result.text.find("--help"), std::string::npos) << result.text;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineTest, ::testing::ValuesIn(kLines));

TEST_F(SettingsTest, HelpAndVersionAreShownWhateverElseIsWrong) {
  WriteFile("window-scale = 99\n");
  const CommandLine help = Read({"--window-scale", "0", "--help"}, {{"SPINDROPPER_SCALE", "x"}});
  ASSERT_EQ(help.action, Action::kShowText);
  EXPECT_TRUE(help.helpAsked);
  // Every setting with its option, its variable and what it takes, whatever the lines' breaks.
  std::string words;
  for (const char c : help.text) {
    if (c != ' ' && c != '\n') {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  DesktopSettings settings;
  for (const Setting& setting : SettingsOf(settings)) {
    EXPECT_NE(words.find("--" + setting.name), std::string::npos) << setting.name;
    EXPECT_NE(words.find("Environment: " + setting.variable), std::string::npos) << setting.name;
  }
  EXPECT_NE(words.find("A whole number from 1 to 16; default 3."), std::string::npos) << words;
  EXPECT_NE(words.find((home_ / ".config/spindropper/spindropper.conf").string()),
            std::string::npos);

  const CommandLine version = Read({"-h", "--version"});
  EXPECT_EQ(version.action, Action::kShowText);
  const CommandLine versionAlone = Read({"--version"});
  ASSERT_EQ(versionAlone.action, Action::kShowText);
  EXPECT_EQ(versionAlone.text.rfind("spindropper 1.0 (commit ", 0), 0u) << versionAlone.text;
  EXPECT_EQ(versionAlone.text.find("commit )"), std::string::npos) << versionAlone.text;
}

TEST_F(SettingsTest, TheFileIsUnderTheEnvironmentAndTheCommandLine) {
  WriteFile("# mine\nwindow-scale = 2\nfullscreen = true\nnosound = true\n");
  EXPECT_EQ(Summary(Read({}).settings), "fullscreen=1 scale=2 nosound=1 run=");
  EXPECT_EQ(Summary(Read({}, {{"SPINDROPPER_SCALE", "4"}}).settings),
            "fullscreen=1 scale=4 nosound=1 run=");
  EXPECT_EQ(
      Summary(Read({"--window-scale=5", "--fullscreen=0"}, {{"SPINDROPPER_SCALE", "4"}}).settings),
      "fullscreen=0 scale=5 nosound=1 run=");
}

TEST_F(SettingsTest, TheFileIsFoundThroughXdgConfigHome) {
  TempFolder config;
  fs::create_directories(config / "spindropper");
  std::ofstream(config / "spindropper" / "spindropper.conf") << "window-scale = 7\n";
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
  fs::remove(home_ / ".config/spindropper/spindropper.conf");
  fs::create_directory(home_ / ".config/spindropper/spindropper.conf");
  EXPECT_EQ(Read({}).action, Action::kStop);
}

// What --print-config writes, read back as the settings file, gives the same settings: the file
// a player saves from it starts the game as the options did.
TEST_F(SettingsTest, PrintedSettingsReadBackAsTheSame) {
  const fs::path folder = home_ / "a \"quoted\" \\ folder";
  fs::create_directory(folder);
  const CommandLine printed =
      Read({"--print-config", "--window-scale", "2", "--run-folder", folder.string(), "--nosound"},
           {{"SPINDROPPER_FULLSCREEN", "1"}});
  ASSERT_EQ(printed.action, Action::kShowText) << printed.text;
  EXPECT_NE(printed.text.find("\nwindow-scale = 2\n"), std::string::npos) << printed.text;
  WriteFile(printed.text);
  const CommandLine read = Read({});
  ASSERT_EQ(read.action, Action::kRun) << read.text;
  EXPECT_EQ(Summary(read.settings), "fullscreen=1 scale=2 nosound=1 run=" + folder.string());
  for (std::size_t at = 0, end = 0; at < printed.text.size(); at = end + 1) {
    end = printed.text.find('\n', at);
    EXPECT_LE(end - at, 80u) << printed.text.substr(at, end - at);
  }
}

}  // namespace

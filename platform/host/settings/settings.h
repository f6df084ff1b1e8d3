#pragma once
// A host's settings, described once: each setting names its command-line option, its file key,
// its environment variable, its help line and the values it takes, and points at the field it
// fills. A host lists its settings as a table of these (SettingsOf in the SDL host); the desktop
// program reads them from its command line, the environment and its settings file, prints them
// in --help and --print-config, and checks every value in one way, whichever source it came from.
//
// Adding a setting to a host is a field in its settings and one entry in its table.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class SettingKind {
  kFlag,    // on or off: true/false, 1/0, yes/no, on/off
  kNumber,  // a whole number from `minimum` to `maximum`
  kChoice,  // one of `choices`
  kText,    // any text; empty is the same as not set
};

struct Setting {
  std::string name;       // "window-scale": the option --window-scale and the file's key
  std::string variable;   // "SPINDROPPER_SCALE", or empty when there is none
  std::string valueName;  // what --help shows after the option: "N", "DIR"; empty for a flag
  std::string help;       // one sentence for --help, --print-config and the man page
  SettingKind kind = SettingKind::kFlag;
  int minimum = 0;  // kNumber
  int maximum = 0;
  std::vector<std::string> choices;  // kChoice
  // A text that is a list of pairs ("A=Left D=Right"): given more than once on the command line,
  // the lists are joined with a blank, where any other setting takes the last one given.
  bool joinsRepeats = false;

  // The field the setting fills: the one of its kind.
  bool* flag = nullptr;
  int* number = nullptr;
  std::string* text = nullptr;  // kChoice and kText

  // A further check of a text once it has the right form (a folder that must exist): what is
  // wrong with it, or nothing.
  std::function<std::optional<std::string>(const std::string&)> check;
};

// The entries of a table, one line each.
Setting FlagSetting(std::string name, std::string variable, std::string help, bool& field);
Setting NumberSetting(std::string name, std::string variable, std::string valueName, int minimum,
                      int maximum, std::string help, int& field);
Setting ChoiceSetting(std::string name, std::string variable, std::vector<std::string> choices,
                      std::string help, std::string& field);
Setting TextSetting(std::string name, std::string variable, std::string valueName, std::string help,
                    std::string& field);

// What a setting takes, for messages and --help: "a whole number from 1 to 16", "true or false".
std::string SettingRange(const Setting& setting);

// Sets the field from a text of the command line or the environment. Returns what is wrong with
// the text, in the words of SettingRange, leaving the field alone; nothing when it was taken.
std::optional<std::string> SetSettingFromText(const Setting& setting, std::string_view text);

// The field's value as text: "true", "3", "software", a folder.
std::string SettingValueText(const Setting& setting);

// The setting found by its name, or null.
const Setting* FindSetting(const std::vector<Setting>& settings, std::string_view name);

/*
 * Builds the descriptions of settings, and reads and writes their values through them. Each
 * builder keeps the address of the field it is given, so that field must outlive the Setting and
 * not move. SetSettingFromText checks a text by the setting's kind and stores it only if it
 * passes: no value returned means success, a string is the reason for refusal. SettingRange words
 * the allowed values for that reason, and SettingValueText turns the stored value back into text.
 */
#include "platform/host/settings/settings.h"

#include <charconv>

#include "platform/host/letter_case.h"

namespace {

// No value means the text is none of these words, which the caller must tell apart from a plain
// false.
std::optional<bool> FlagFromText(std::string_view text) {
  for (const char* on : {"1", "true", "yes", "on"}) {
    if (SameIgnoringCase(text, on)) return true;
  }
  for (const char* off : {"0", "false", "no", "off"}) {
    if (SameIgnoringCase(text, off)) return false;
  }
  return std::nullopt;
}

// Fills what all kinds share. The builder must still set the pointer that belongs to the kind,
// since reading and writing follow it without a null check.
Setting Described(std::string name, std::string variable, std::string valueName, std::string help,
                  SettingKind kind) {
  Setting setting;
  setting.name = std::move(name);
  setting.variable = std::move(variable);
  setting.valueName = std::move(valueName);
  setting.help = std::move(help);
  setting.kind = kind;
  return setting;
}

}  // namespace

Setting FlagSetting(std::string name, std::string variable, std::string help, bool& field) {
  Setting setting =
      Described(std::move(name), std::move(variable), "", std::move(help), SettingKind::kFlag);
  setting.flag = &field;
  return setting;
}

Setting NumberSetting(std::string name, std::string variable, std::string valueName, int minimum,
                      int maximum, std::string help, int& field) {
  Setting setting = Described(std::move(name), std::move(variable), std::move(valueName),
                              std::move(help), SettingKind::kNumber);
  setting.minimum = minimum;
  setting.maximum = maximum;
  setting.number = &field;
  return setting;
}

Setting ChoiceSetting(std::string name, std::string variable, std::vector<std::string> choices,
                      std::string help, std::string& field) {
  std::string valueName;
  // The choices "auto" and "software" give the value name "auto|software".
  for (const std::string& choice : choices) {
    valueName += (valueName.empty() ? "" : "|") + choice;
  }
  Setting setting = Described(std::move(name), std::move(variable), std::move(valueName),
                              std::move(help), SettingKind::kChoice);
  setting.choices = std::move(choices);
  setting.text = &field;
  return setting;
}

Setting TextSetting(std::string name, std::string variable, std::string valueName, std::string help,
                    std::string& field) {
  Setting setting = Described(std::move(name), std::move(variable), std::move(valueName),
                              std::move(help), SettingKind::kText);
  setting.text = &field;
  return setting;
}

std::string SettingRange(const Setting& setting) {
  switch (setting.kind) {
    case SettingKind::kFlag: return "true or false (1 or 0, yes or no, on or off)";
    case SettingKind::kNumber:
      return "a whole number from " + std::to_string(setting.minimum) + " to " +
             std::to_string(setting.maximum);
    case SettingKind::kChoice: {
      std::string range = "one of ";
      for (std::size_t i = 0; i < setting.choices.size(); ++i) {
        // The last choice is joined with "or", the others with commas: a, b and c read "one of a,
        // b or c".
        if (i > 0) range += i + 1 == setting.choices.size() ? " or " : ", ";
        range += setting.choices[i];
      }
      return range;
    }
    // The value name "DIR" changes only this wording; whether the folder exists is not looked at
    // here.
    case SettingKind::kText: return setting.valueName == "DIR" ? "a folder" : "a text";
  }
  return {};
}

std::optional<std::string> SetSettingFromText(const Setting& setting, std::string_view text) {
  const std::string wanted = "must be " + SettingRange(setting);
  switch (setting.kind) {
    case SettingKind::kFlag: {
      const std::optional<bool> value = FlagFromText(text);
      if (!value) return wanted;
      *setting.flag = *value;
      return std::nullopt;
    }
    case SettingKind::kNumber: {
      int value = 0;
      const char* end = text.data() + text.size();
      // from_chars skips no spaces and takes no plus sign, and it stops at the first character
      // that is no digit. For "12x" `stop` is left at the x, short of `end`, so the text is
      // refused; a number too large for an int comes back as an error.
      const auto [stop, error] = std::from_chars(text.data(), end, value);
      if (text.empty() || error != std::errc() || stop != end || value < setting.minimum ||
          value > setting.maximum) {
        return wanted;
      }
      *setting.number = value;
      return std::nullopt;
    }
    case SettingKind::kChoice: {
      for (const std::string& choice : setting.choices) {
        // The table's spelling is stored, not the user's: "SHARP" is kept as "sharp", so an exact
        // comparison such as ParseNamedChoice's still finds it.
        if (SameIgnoringCase(text, choice)) {
          *setting.text = choice;
          return std::nullopt;
        }
      }
      return wanted;
    }
    case SettingKind::kText: {
      const std::string value(text);
      // An empty text is stored without asking the check, and the check's own message is returned
      // as it is, without "must be".
      if (setting.check && !value.empty()) {
        if (std::optional<std::string> wrong = setting.check(value)) return wrong;
      }
      *setting.text = value;
      return std::nullopt;
    }
  }
  return wanted;
}

std::string SettingValueText(const Setting& setting) {
  switch (setting.kind) {
    case SettingKind::kFlag: return *setting.flag ? "true" : "false";
    case SettingKind::kNumber: return std::to_string(*setting.number);
    case SettingKind::kChoice:
    case SettingKind::kText: return *setting.text;
  }
  return {};
}

// Names are compared exactly, case included, and the first match wins. The pointer leads into the
// caller's vector, so it is good only until that vector grows or goes away.
const Setting* FindSetting(const std::vector<Setting>& settings, std::string_view name) {
  for (const Setting& setting : settings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

#pragma once
// A host setting that is one of a few words ("sharp", "vsync", ...): each value beside its word in
// one table, so that reading the setting, naming it and the list of choices the settings and
// --help give all come from that table.

#include <string>
#include <string_view>
#include <vector>

template <typename Choice>
struct NamedChoice {
  Choice value;
  const char* name;
};

// The value whose word is `text` exactly; false, and `value` untouched, for any other text.
template <typename Choices, typename Choice>
bool ParseNamedChoice(const Choices& choices, std::string_view text, Choice& value) {
  for (const auto& choice : choices) {
    if (text == choice.name) {
      value = choice.value;
      return true;
    }
  }
  return false;
}

// The word of `value`; the first word (the default) for a value not in the table.
template <typename Choices, typename Choice>
const char* NameOfChoice(const Choices& choices, Choice value) {
  for (const auto& choice : choices) {
    if (choice.value == value) return choice.name;
  }
  return choices.front().name;
}

template <typename Choices>
std::vector<std::string> ChoiceNames(const Choices& choices) {
  std::vector<std::string> names;
  for (const auto& choice : choices) names.emplace_back(choice.name);
  return names;
}

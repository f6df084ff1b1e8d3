// spindropper-man-page TEMPLATE OUTPUT VERSION: the manual page, section 6, from its template with
// the OPTIONS and ENVIRONMENT sections written from the program's own table of settings, so that
// the page names every setting --help names, in the same words.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/desktop_settings.h"

namespace {

// A text as roff shows it: backslashes and minus signs escaped, a line never starting with a
// control character.
std::string Roff(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

std::string OptionsSection(std::vector<Setting>& settings) {
  std::string roff;
  for (const Setting& setting : settings) {
    roff += ".TP\n.B \\-\\-" + Roff(setting.name);
    if (setting.kind == SettingKind::kFlag) {
      roff += "\\fR[=\\fIBOOL\\fR]";
    } else {
      roff += " \\fI" + Roff(setting.valueName) + "\\fR";
    }
    roff += "\n" + Roff(HelpWithRange(setting)) + "\n";
  }
  return roff;
}

std::string EnvironmentSection(std::vector<Setting>& settings) {
  std::string roff;
  for (const Setting& setting : settings) {
    if (setting.variable.empty()) continue;
    roff += ".TP\n.B " + Roff(setting.variable) + "\nthe option \\fB\\-\\-" + Roff(setting.name) +
            "\\fR, and the settings file's \\fB" + Roff(setting.name) + "\\fR\n";
  }
  return roff;
}

void Replace(std::string& text, const std::string& mark, const std::string& by) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
    text.replace(at, mark.size(), by);
    at += by.size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: spindropper-man-page TEMPLATE OUTPUT VERSION\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream page;
  page << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "man page: cannot read %s\n", argv[1]);
    return 1;
  }
  DesktopSettings defaults;
  std::vector<Setting> settings = SettingsOf(defaults);
  std::string text = page.str();
  // The generated sections stand on lines of their own in the template.
  Replace(text, "@OPTIONS@\n", OptionsSection(settings));
  Replace(text, "@ENVIRONMENT@\n", EnvironmentSection(settings));
  Replace(text, "@PROJECT_VERSION@", argv[3]);
  std::ofstream out(argv[2]);
  out << text;
  if (!out) {
    std::fprintf(stderr, "man page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

// The real game in a real window: the spindropper binary under Xvfb, played with xdotool. Every
// wait is for something the program shows or writes (its window, the record file, its exit), with
// a generous time limit; keys are sent as a stream that each screen takes what it needs from.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A child process with its own working folder, extra environment and standard output.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& folder,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::filesystem::path& output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(folder.c_str()) != 0) _exit(120);
  for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
  std::FILE* out = std::fopen(output.c_str(), "w");
  if (out == nullptr) _exit(121);
  dup2(fileno(out), 1);
  dup2(fileno(out), 2);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(122);
}

// Polls until the condition holds or the time is up; true when it held.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class XvfbGame : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo"}) {
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    // A display nobody uses: no lock file and no socket.
    for (int number = 90; number < 190; ++number) {
      if (!std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock") &&
          !std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        display_ = ":" + std::to_string(number);
        break;
      }
    }
    ASSERT_FALSE(display_.empty());
    xvfb_ =
        Spawn({"Xvfb", display_, "-screen", "0", "1280x1024x24", "-noreset", "-nolisten", "tcp"},
              logs_.Path(), {}, logs_ / "xvfb.txt");
    ASSERT_TRUE(
        WaitFor([&] { return X("xdpyinfo >/dev/null 2>&1") == 0; }, std::chrono::seconds(30)))
        << ReadText(logs_ / "xvfb.txt");
  }

  void TearDown() override {
    if (game_ > 0 && waitpid(game_, nullptr, WNOHANG) == 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
  }

  // A command with DISPLAY set to our Xvfb.
  int X(const std::string& command) {
    return std::system(("export DISPLAY=" + display_ + "; " + command).c_str());
  }

  void Keys(const std::string& keys) { X("xdotool key --delay 60 " + keys + " >/dev/null 2>&1"); }

  // True once the game has ended; its exit code then in exitCode_.
  bool GameEnded() {
    int status = 0;
    if (waitpid(game_, &status, WNOHANG) != game_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    game_ = 0;
    return true;
  }

  TempFolder logs_;
  std::string display_;
  pid_t xvfb_ = 0;
  pid_t game_ = 0;
  int exitCode_ = -1;
};

TEST_F(XvfbGame, PlayedWithTheKeyboardFromTitleToQuit) {
  TempFolder run;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  game_ = Spawn({SPINDROPPER_BINARY}, run.Path(),
                {{"DISPLAY", display_},
                 {"SDL_VIDEODRIVER", "x11"},
                 {"SDL_AUDIODRIVER", "dummy"},
                 {"SPINDROPPER_NOSOUND", "1"}},
                logs_ / "game.txt");

  // The window, given the keyboard.
  const std::string window = "$(xdotool search --sync --name '^Spindropper$' | head -n 1)";
  ASSERT_EQ(X("timeout 30 xdotool search --sync --name '^Spindropper$' >/dev/null"), 0)
      << ReadText(logs_ / "game.txt");
  X("xdotool windowfocus --sync " + window + " mousemove --window " + window +
    " 20 20 >/dev/null 2>&1");

  // Title, ready screen and game take what they need from one stream: Enter gets past the title
  // and the ready screen; in the game the cannon moves and fires, Esc and "n" ask and decline
  // the quit, and "G" jumps to the top level so that the game is soon lost. The first table,
  // made and saved when the record file is missing, shows that it was.
  const auto record = run / "SPINDR.REC";
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys("Return Right space G Escape n");
        return std::filesystem::exists(record) || GameEnded();
      },
      std::chrono::seconds(180)))
      << ReadText(logs_ / "game.txt");
  ASSERT_NE(game_, 0) << "the game ended early: " << ReadText(logs_ / "game.txt");
  const std::string defaults = ReadText(record);
  ASSERT_EQ(defaults.size(), 140u);

  // The name: letters and Enter until the table with the new entry is saved.
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys("Q R X Return");
        return ReadText(record) != defaults || GameEnded();
      },
      std::chrono::seconds(60)));
  const std::string table = ReadText(record);
  ASSERT_EQ(table.size(), 140u);

  // Enter leaves the table and starts the next game; Esc and "S" quit it.
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys("Return Escape S");
        return GameEnded();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(exitCode_, 1);

  const std::string address = SPINDROPPER_CONTACT_ADDRESS;
  const std::string output = ReadText(logs_ / "game.txt");
  EXPECT_NE(output.find("\r\n Placa de som não encontrada. \r\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\r\n Memória restante : "), std::string::npos) << output;
  const std::string closing = std::string("\r\n") +
                              " Obrigado por jogar SPINDROPPER - QRX    \r\n"
                              " Thank you for playing SPINDROPPER - QRX \r\n"
                              " Mande-me um e-mail em " +
                              address +
                              " \r\n"
                              " Send a e-mail at " +
                              address + "      \r\n\r\n\r\n";
  EXPECT_NE(output.find(closing), std::string::npos) << output;

  // The new entry: a name from the letters typed, padded to ten, somewhere in the table.
  bool found = false;
  for (std::size_t place = 0; place < 10; ++place) {
    const std::string name = table.substr(11 * place + 1, 10);
    if (table[11 * place] != 10 || name.find_first_of("QRX") != 0) continue;
    const std::size_t letters = name.find_first_not_of("QRX");
    EXPECT_EQ(name.find_first_not_of(' ', letters == std::string::npos ? 10 : letters),
              std::string::npos)
        << name;
    found = true;
  }
  EXPECT_TRUE(found) << "no entry typed by the player";
}

}  // namespace

// The real game as a player starts it, without a window to look at: no display at all, and the
// ends that come from outside (the terminal closed, Ctrl+\, a kill). Each wait is for the
// program's own output or end, with a generous limit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT"); }
  void TearDown() override {
    if (game > 0 && waitpid(game, nullptr, WNOHANG) == 0) {
      kill(game, SIGKILL);
      waitpid(game, nullptr, 0);
    }
  }
  // The game's end, once it has ended within the limit.
  bool Ended(ChildEnd& end, std::chrono::seconds limit) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(game, &status, WNOHANG) == game; }, limit);
    if (!ended) return false;
    game = 0;
    end.exited = WIFEXITED(status);
    end.exitCode = end.exited ? WEXITSTATUS(status) : -1;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
  }

  TempFolder run;
  pid_t game = 0;
};

// SDL falls back to its offscreen driver when there is no display: the game must still say it
// finds no VGA and end, not play in a window no one sees.
TEST_F(Desktop, WithoutADisplayTheGameSaysItHasNoVga) {
  ChildSpec spec;
  spec.args = {SPINDROPPER_BINARY};
  spec.folder = run.Path();
  spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  spec.output = run / "console.txt";
  spec.errors = run / "errors.txt";
  game = Spawn(spec);
  ASSERT_GT(game, 0);
  ChildEnd end;
  ASSERT_TRUE(Ended(end, std::chrono::seconds(60)))
      << "still running without a display: " << ReadText(run / "console.txt");
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.exitCode, 255);
  const std::string console = ReadText(run / "console.txt");
  EXPECT_NE(console.find("\r\n Seu vídeo não suporta modo VGA. \r\n "), std::string::npos)
      << console;
}

// SIGHUP (the terminal closed) and SIGQUIT end the game as SIGTERM and the window's close button
// do: the break key's "^C", the exit procedures, exit code 255.
TEST_F(Desktop, HangUpQuitAndTerminateEndAsTheBreakKey) {
  for (const int number : {SIGHUP, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(strsignal(number));
    ChildSpec spec;
    spec.args = {SPINDROPPER_BINARY};
    spec.folder = run.Path();
    // A window no one sees, asked for on purpose: the game runs without an X server.
    spec.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    spec.environment = {{"SDL_VIDEODRIVER", "offscreen"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"SPINDROPPER_NOSOUND", "1"}};
    const std::filesystem::path output = run / ("console-" + std::to_string(number) + ".txt");
    spec.output = output;
    game = Spawn(spec);
    ASSERT_GT(game, 0);
    // The sound line comes once the host is up and the game runs.
    ASSERT_TRUE(WaitFor([&] { return ReadText(output).find("som") != std::string::npos; },
                        std::chrono::seconds(60)));
    kill(game, number);
    ChildEnd end;
    ASSERT_TRUE(Ended(end, std::chrono::seconds(60)));
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 255);
    const std::string console = ReadText(output);
    ASSERT_GE(console.size(), 4u);
    EXPECT_EQ(console.substr(console.size() - 4), "^C\r\n") << console;
  }
}

}  // namespace

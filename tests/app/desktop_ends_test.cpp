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
#include <vector>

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
// finds no VGA and end, not play in a window no one sees. Standard error then holds one line in
// words a player can act on, and none of the libraries SDL tried on the way: Wayland's about
// XDG_RUNTIME_DIR, and ALSA's eight about the sound card it did not find (SDL is sent to ALSA
// here; where a card is there and could not be opened, ALSA's lines follow a line of the game's).
TEST_F(Desktop, WithoutADisplayTheGameSaysItHasNoVgaAndOneLineWhatToDo) {
  ChildSpec spec;
  spec.args = {SPINDROPPER_BINARY};
  spec.folder = run.Path();
  spec.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  spec.environment = {{"SDL_AUDIODRIVER", "alsa"}};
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
  std::string errors = ReadText(run / "errors.txt");
  const std::string card = "Spindropper: the sound card could not be opened: ";
  if (errors.rfind(card, 0) == 0) errors.erase(0, errors.rfind("\nSpindropper: no display") + 1);
  EXPECT_EQ(errors,
            "Spindropper: no display could be opened: neither DISPLAY nor WAYLAND_DISPLAY is set. "
            "The game needs a window: start it on a desktop, from its menu or a terminal there, or "
            "set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a display of yours.\n");
}

// A game as a player starts it from a terminal, without a window to look at, recording a replay:
// its console and its standard error apart.
struct StartedGame {
  pid_t pid = 0;
  std::filesystem::path console;
  std::filesystem::path errors;
  std::filesystem::path replay;
};

StartedGame StartRecordingGame(const std::filesystem::path& folder, const std::string& name) {
  StartedGame game;
  game.console = folder / (name + "-console.txt");
  game.errors = folder / (name + "-errors.txt");
  game.replay = folder / (name + ".replay");
  ChildSpec spec;
  spec.args = {SPINDROPPER_BINARY, "--record", game.replay.string()};
  spec.folder = folder;
  // A window no one sees, asked for on purpose: the game runs without an X server.
  spec.unset = {"DISPLAY", "WAYLAND_DISPLAY"};
  spec.environment = {
      {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}, {"SPINDROPPER_NOSOUND", "1"}};
  spec.output = game.console;
  spec.errors = game.errors;
  game.pid = Spawn(spec);
  return game;
}

// Every signal that would end the process from outside it ends the game as the window's close
// button does: the break key's "^C", the exit procedures, exit code 255, and the replay of
// --record with its closing lines. SIGUSR1 and the like ended it by their default action, with
// nothing of that. The games run side by side.
TEST_F(Desktop, SignalsThatWouldEndTheProcessEndTheGameAsTheCloseButton) {
  const std::vector<int> signals = {SIGHUP,  SIGQUIT,   SIGTERM, SIGINT,  SIGUSR1, SIGUSR2,
                                    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR};
  std::vector<StartedGame> games;
  for (const int number : signals) {
    games.push_back(StartRecordingGame(run.Path(), std::to_string(number)));
    ASSERT_GT(games.back().pid, 0);
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    SCOPED_TRACE(strsignal(signals[i]));
    StartedGame& started = games[i];
    // The sound line comes once the host is up and the game runs.
    ASSERT_TRUE(WaitFor([&] { return ReadText(started.console).find("som") != std::string::npos; },
                        std::chrono::seconds(60)));
    kill(started.pid, signals[i]);
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    SCOPED_TRACE(strsignal(signals[i]));
    game = games[i].pid;
    ChildEnd end;
    ASSERT_TRUE(Ended(end, std::chrono::seconds(60)));
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 255);
    const std::string console = ReadText(games[i].console);
    ASSERT_GE(console.size(), 4u);
    EXPECT_EQ(console.substr(console.size() - 4), "^C\r\n") << console;
    EXPECT_NE(ReadText(games[i].replay).find("\n# the game ended with exit code 255\n"),
              std::string::npos)
        << ReadText(games[i].errors);
  }
}

// SIGPIPE (a write to a pipe no one reads any longer) and SIGXFSZ (a write past the file size
// limit) end nothing: the write fails instead, as any failed write. The game is still there for
// the SIGTERM sent after it, and ends by it; left to its default action, either signal would
// have ended the game first.
TEST_F(Desktop, ABrokenPipeOrTheFileSizeLimitEndsNothing) {
  for (const int number : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(strsignal(number));
    StartedGame started = StartRecordingGame(run.Path(), std::to_string(number));
    game = started.pid;
    ASSERT_GT(game, 0);
    ASSERT_TRUE(WaitFor([&] { return ReadText(started.console).find("som") != std::string::npos; },
                        std::chrono::seconds(60)));
    kill(game, number);
    kill(game, SIGTERM);
    ChildEnd end;
    ASSERT_TRUE(Ended(end, std::chrono::seconds(60)));
    EXPECT_TRUE(end.exited) << "killed by signal " << end.signal;
    EXPECT_EQ(end.exitCode, 255);
  }
}

}  // namespace

// The real game in a real window: the spindropper binary under Xvfb, played with xdotool. Every
// wait is for something the program shows or writes (its window, the record file, its exit), with
// a generous time limit; keys are sent as a stream that each screen takes what it needs from.

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/picture/colour.h"
#include "platform/host/picture/png_image.h"
#include "replay/player.h"
#include "resources/resource_file_layout.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb_server.h"

namespace {

// The waits here send keys as they poll: every 50 ms.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  return ::WaitFor(condition, limit, std::chrono::milliseconds(50));
}

// A child process with its own working folder, extra environment and output.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& folder,
            const std::vector<std::pair<std::string, std::string>>& environment,
            const std::filesystem::path& output) {
  ChildSpec spec;
  spec.args = args;
  spec.folder = folder;
  spec.environment = environment;
  spec.output = output;
  return Spawn(spec);
}

// Whether a record file's table holds an entry of the name the tests type, QRX, padded to ten.
bool HoldsTypedName(const std::string& table) {
  for (std::size_t place = 0; place < 10; ++place) {
    if (table.substr(11 * place, 11) == std::string("\x0aQRX       ")) return true;
  }
  return false;
}

class XvfbGame : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "xwd"}) {
      if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    xvfb_.emplace("1280x1024", logs_ / "xvfb.txt");
    ASSERT_TRUE(xvfb_->Ready()) << ReadText(logs_ / "xvfb.txt");
    display_ = xvfb_->Display();
  }

  void TearDown() override {
    if (game_ > 0 && waitpid(game_, nullptr, WNOHANG) == 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
    xvfb_.reset();
  }

  // The environment of a game played in the window: our Xvfb through SDL's X11 driver, and no
  // sound card.
  std::vector<std::pair<std::string, std::string>> WindowEnvironment() const {
    return {{"DISPLAY", display_},
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"SPINDROPPER_NOSOUND", "1"}};
  }

  // A command with DISPLAY set to our Xvfb.
  int X(const std::string& command) {
    return std::system(("export DISPLAY=" + display_ + "; " + command).c_str());
  }

  void Keys(const std::string& keys) { X("xdotool key --delay 60 " + keys + " >/dev/null 2>&1"); }

  // Whether the window shows the high-score table asking for a name: the bands of palette colours
  // 23 down to 16 with column 0 black, and the question's text over band 17. The window is
  // captured with xwd and the game's pixels looked up through the 4:3 scaling, the colours being
  // those of the data file's palette, which the table shows faded in.
  bool ShowsNameEntry(const std::string& window) {
    const std::optional<WindowPicture> picture =
        WindowPicture::Capture(display_, window, logs_ / "window.xwd");
    if (!picture) return false;
    auto is = [&](int x, int y, int index) {
      return picture->GamePixel(x, y) == PaletteColour(index);
    };
    const bool bands = is(0, 100, 0) && is(1, 24, 23) && is(319, 24, 23) && is(1, 100, 19) &&
                       is(1, 199, 16) && is(319, 199, 16);
    if (!bands) return false;
    for (int y = 170; y <= 174; ++y) {
      for (int x = 45; x <= 170; ++x) {
        if (!is(x, y, 17)) return true;
      }
    }
    return false;
  }

  // A colour of the data file's palette as the window shows it: 6 bits widened to 8.
  std::array<uint8_t, 3> PaletteColour(int index) {
    std::ifstream data(SPINDROPPER_DATA_FILE, std::ios::binary);
    data.seekg(ResourceFile::kPalettePosition + 3 * index);
    std::array<uint8_t, 3> colour{};
    for (uint8_t& component : colour) component = ExpandDacComponent(uint8_t(data.get()));
    return colour;
  }

  // The windows named "Spindropper": the game's window, or the message box of a stop (a dialog).
  std::vector<std::string> SpindropperWindows(bool dialogs) {
    const auto tree = logs_ / "tree.txt";
    if (X("xwininfo -root -tree > " + tree.string() + " 2>/dev/null") != 0) return {};
    std::istringstream lines(ReadText(tree));
    std::vector<std::string> found;
    for (std::string line; std::getline(lines, line);) {
      const std::size_t named = line.find(" \"Spindropper\":");
      if (named == std::string::npos) continue;
      const std::size_t start = line.find_first_not_of(' ');
      const std::string id = line.substr(start, named - start);
      const auto type = logs_ / "type.txt";
      X("xprop -id " + id + " _NET_WM_WINDOW_TYPE > " + type.string() + " 2>/dev/null");
      const bool dialog = ReadText(type).find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
      if (dialog == dialogs) found.push_back(id);
    }
    return found;
  }

  // The game's window once it shows, given the keyboard; empty when none came.
  std::string FocusGameWindow() {
    if (X("timeout 30 xdotool search --sync --name '^Spindropper$' | head -n 1 > " +
          (logs_ / "window.txt").string()) != 0) {
      return {};
    }
    std::string window = ReadText(logs_ / "window.txt");
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    if (!window.empty()) {
      X("xdotool windowfocus --sync " + window + " mousemove --window " + window +
        " 20 20 >/dev/null 2>&1");
    }
    return window;
  }

  // Plays the game that has just been started, whose record file is `record`, through a lost
  // game and a name typed into the table, then quits it, the table with the name in `table`.
  // Title, ready screen and game take what they need from one stream of keys, `gameKeys(round)`
  // at each round, until the first table is made and saved (the record file was missing); the
  // name is typed with `nameKeys` once the window shows the table asking for it, since the keys
  // typed before that are dropped by the name entry. Enter then leaves the table and starts the
  // next game, and Esc and "S" quit it.
  void PlayToTheNameAndQuit(const std::filesystem::path& record,
                            const std::function<std::string(int round)>& gameKeys,
                            const std::string& nameKeys, std::string& table) {
    const std::string window = FocusGameWindow();
    ASSERT_FALSE(window.empty()) << ReadText(logs_ / "game.txt");

    int round = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
          Keys(gameKeys(++round));
          return std::filesystem::exists(record) || GameEnded();
        },
        std::chrono::seconds(180)))
        << ReadText(logs_ / "game.txt");
    ASSERT_NE(game_, 0) << "the game ended early: " << ReadText(logs_ / "game.txt");
    const std::string defaults = ReadText(record);
    ASSERT_EQ(defaults.size(), 140u);

    ASSERT_TRUE(
        WaitFor([&] { return ShowsNameEntry(window) || GameEnded(); }, std::chrono::seconds(60)));
    ASSERT_NE(game_, 0) << "the game ended early: " << ReadText(logs_ / "game.txt");
    Keys(nameKeys);
    ASSERT_TRUE(WaitFor([&] { return ReadText(record) != defaults || GameEnded(); },
                        std::chrono::seconds(30)));
    table = ReadText(record);
    ASSERT_EQ(table.size(), 140u);

    ASSERT_TRUE(WaitFor(
        [&] {
          Keys("Return Escape S");
          return GameEnded();
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(exitCode_, 1) << ReadText(logs_ / "game.txt");
  }

  // Plays the game that has just been started through a whole game and a name entered into the
  // table, whose record file is `record`, then quits it. In the game the cannon moves and fires,
  // Esc and "n" ask and decline the quit, and "G" jumps to the top level so that the game is soon
  // lost.
  void PlayAGameWithANameAndQuit(const std::filesystem::path& record) {
    std::string table;
    ASSERT_NO_FATAL_FAILURE(PlayToTheNameAndQuit(
        record, [](int) { return std::string("Return Right space G Escape n"); }, "Q R X Return",
        table));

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

    // The new entry: the name typed, padded to ten.
    EXPECT_TRUE(HoldsTypedName(table)) << "no entry typed by the player";
  }

  // The first window named "Spindropper" once one shows: a message box of a stop (`dialog`) or
  // the game's window. Empty when the game ended first, or none came.
  std::string WaitForWindow(bool dialog) {
    std::vector<std::string> windows;
    WaitFor(
        [&] {
          windows = SpindropperWindows(dialog);
          return !windows.empty() || GameEnded();
        },
        std::chrono::seconds(60));
    return windows.empty() ? std::string() : windows[0];
  }

  // Answers the message box with Enter: true once the game has ended.
  bool CloseMessageBox(const std::string& box) {
    return WaitFor(
        [&] {
          X("xdotool windowfocus --sync " + box + " key Return >/dev/null 2>&1");
          return GameEnded();
        },
        std::chrono::seconds(30));
  }

  // True once the game has ended; its exit code then in exitCode_.
  bool GameEnded() {
    int status = 0;
    if (waitpid(game_, &status, WNOHANG) != game_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    game_ = 0;
    return true;
  }

  TempFolder logs_;
  std::optional<XvfbServer> xvfb_;
  std::string display_;
  pid_t game_ = 0;
  int exitCode_ = -1;
};

TEST_F(XvfbGame, PlayedWithTheKeyboardFromTitleToQuit) {
  TempFolder run;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  game_ = Spawn({SPINDROPPER_BINARY}, run.Path(), WindowEnvironment(), logs_ / "game.txt");
  PlayAGameWithANameAndQuit(run / "SPINDR.REC");
}

// A whole game played in the real window (moves, shots, the quit question declined, a game lost
// at level 20, a name typed with the window's own keys in between), recorded with --record and
// screenshots taken with F12, then played back by spindropper-headless: the same table, the same
// exit code, and at each screenshot's retrace the frame the screenshot holds, read back as its
// palette indices and colours. Three rounds, each a game of its own: a replay that is right only
// usually is wrong.
class XvfbRecording : public XvfbGame, public ::testing::WithParamInterface<int> {};

TEST_P(XvfbRecording, AGamePlayedInTheWindowReplaysHeadlessToTheSameTableExitCodeAndFrames) {
  TempFolder run, home, shots;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  const auto replay = logs_ / "game.replay";
  auto environment = WindowEnvironment();
  environment.emplace_back("HOME", home.Path().string());
  environment.emplace_back("XDG_CONFIG_HOME", (home / "config").string());
  game_ = Spawn({SPINDROPPER_BINARY, "--record", replay.string(), "--screenshot-folder",
                 shots.Path().string()},
                run.Path(), environment, logs_ / "game.txt");

  // Through the title and into a game, moving, firing, declining the quit and jumping to level
  // 20, with a screenshot now and then, until the lost game's table is saved; then the name, with
  // the screenshot, volume and mute keys pressed in between.
  std::string table;
  ASSERT_NO_FATAL_FAILURE(PlayToTheNameAndQuit(
      run / "SPINDR.REC",
      [](int round) {
        return std::string(round % 4 == 0 ? "Return Left space F12 G Escape n"
                                          : "Return Right space G Escape n");
      },
      "Q F12 F9 R F10 F8 X F8 F12 Return", table));
  EXPECT_TRUE(HoldsTypedName(table)) << "the name holds the three letters alone";

  // The replay holds the game's keys and none of the window's own.
  const std::string script = ReadText(replay);
  ASSERT_EQ(script.rfind("replay 2 data ", 0), 0u) << script;
  EXPECT_NE(script.find("\nfile SPINDR.REC none\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n# the game ended with exit code 1\n"), std::string::npos) << script;
  for (const char* hostKey : {" F8\n", " F9\n", " F10\n", " F11\n", " F12\n", " 0/66\n", " 0/67\n",
                              " 0/68\n", " 0/133\n", " 0/134\n"}) {
    EXPECT_EQ(script.find(hostKey), std::string::npos) << "the game was given" << hostKey << script;
  }
  // Each screenshot, read back: the frame's hash at its retrace.
  std::vector<std::pair<std::string, std::string>> screenshots;  // retrace, hash
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);) {
    const std::string mark = "  # screenshot ";
    const std::size_t at = line.find(mark);
    if (line.rfind("hash ", 0) != 0 || at == std::string::npos) continue;
    const std::filesystem::path frame = line.substr(at + mark.size());
    const ReadPngResult shot = ReadIndexedPng(frame);
    ASSERT_TRUE(shot.Ok()) << shot.error;
    EXPECT_EQ(shot.width, 320);
    EXPECT_EQ(shot.height, 200);
    // Beside it the picture as a 1280x960 window shows it: an RGB PNG of that size.
    const std::string picture =
        ReadText(frame.parent_path() / (frame.stem().string() + "-1280x960.png"));
    ASSERT_GT(picture.size(), 33u) << "no 1280x960 picture beside " << frame;
    auto word = [&](std::size_t from) {
      return uint32_t(uint8_t(picture[from])) << 24 | uint32_t(uint8_t(picture[from + 1])) << 16 |
             uint32_t(uint8_t(picture[from + 2])) << 8 | uint32_t(uint8_t(picture[from + 3]));
    };
    EXPECT_EQ(picture.substr(12, 4), "IHDR");
    EXPECT_EQ(word(16), 1280u);
    EXPECT_EQ(word(20), 960u);
    EXPECT_EQ(int(picture[25]), 2) << "RGB";
    screenshots.emplace_back(line.substr(5, at - 5),
                             HashText(FrameHash(shot.pixels, shot.palette)));
  }
  ASSERT_GE(screenshots.size(), 2u) << script;

  TempFolder replayed;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, replayed / "SPINDRP.DAT");
  const pid_t headless =
      Spawn({SPINDROPPER_HEADLESS, "--quiet", replay.string(), replayed.Path().string()},
            replayed.Path(), {}, logs_ / "replay.txt");
  int status = 0;
  ASSERT_EQ(waitpid(headless, &status, 0), headless);
  ASSERT_TRUE(WIFEXITED(status));
  const std::string replayOutput = ReadText(logs_ / "replay.txt");
  EXPECT_EQ(WEXITSTATUS(status), exitCode_) << replayOutput;
  EXPECT_EQ(ReadText(replayed / "SPINDR.REC"), table);
  for (const auto& [retrace, hash] : screenshots) {
    EXPECT_NE(replayOutput.find("frame " + retrace + " " + hash + "\n"), std::string::npos)
        << "the screenshot at retrace " << retrace << " (" << hash
        << ") is not the replay's frame: " << replayOutput;
  }
}

INSTANTIATE_TEST_SUITE_P(ThreeRounds, XvfbRecording, ::testing::Values(1, 2, 3),
                         [](const auto& testCase) {
                           return "Round" + std::to_string(testCase.param);
                         });

// Started from a menu, standard output goes nowhere a player looks (here a file): a stop at
// start-up is shown in a message box too, and the program ends once the box is closed.
TEST_F(XvfbGame, AStopAtStartUpIsShownInAMessageBox) {
  TempFolder run;
  std::ifstream data(SPINDROPPER_DATA_FILE, std::ios::binary);
  std::vector<char> bytes(500);
  data.read(bytes.data(), std::streamsize(bytes.size()));
  std::ofstream(run / "SPINDRP.DAT", std::ios::binary).write(bytes.data(), 500);
  game_ = Spawn({SPINDROPPER_BINARY}, run.Path(),
                {{"DISPLAY", display_}, {"SDL_AUDIODRIVER", "dummy"}}, logs_ / "game.txt");

  const std::string box = WaitForWindow(true);
  ASSERT_FALSE(box.empty()) << "no message box: " << ReadText(logs_ / "game.txt");
  // The game's window closed at the text mode, before the report.
  EXPECT_TRUE(SpindropperWindows(false).empty());
  const std::string output = ReadText(logs_ / "game.txt");
  EXPECT_NE(output.find(" Erro ao ler o arquivo SPINDRP.DAT. \r\n"), std::string::npos) << output;

  ASSERT_TRUE(CloseMessageBox(box));
  EXPECT_EQ(exitCode_, 1);
}

// A bad option stops the program with exit code 2 before the game's window opens; without a
// terminal the message says so in a box.
TEST_F(XvfbGame, ABadOptionStopsBeforeAnyGameWindow) {
  TempFolder run;
  game_ = Spawn({SPINDROPPER_BINARY, "--window-scale", "abc"}, run.Path(),
                {{"DISPLAY", display_}, {"SDL_AUDIODRIVER", "dummy"}}, logs_ / "game.txt");
  const std::string box = WaitForWindow(true);
  ASSERT_FALSE(box.empty()) << "no message box: " << ReadText(logs_ / "game.txt");
  EXPECT_TRUE(SpindropperWindows(false).empty());
  ASSERT_TRUE(CloseMessageBox(box));
  EXPECT_EQ(exitCode_, 2);
  EXPECT_EQ(ReadText(logs_ / "game.txt"),
            "spindropper: --window-scale abc: must be a whole number from 1 to 16\n"
            "Try 'spindropper --help' for the options and what they take.\n");
}

// The window opens no larger than the desktop: 320x240 times 16 is cut to the largest multiple
// that the 1280x1024 screen holds.
TEST_F(XvfbGame, TheWindowFitsTheDesktop) {
  TempFolder run;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  game_ = Spawn({SPINDROPPER_BINARY, "--window-scale", "16", "--nosound"}, run.Path(),
                {{"DISPLAY", display_}, {"SDL_VIDEODRIVER", "x11"}}, logs_ / "game.txt");
  const std::string window = WaitForWindow(false);
  ASSERT_FALSE(window.empty()) << "no window: " << ReadText(logs_ / "game.txt");
  const auto geometry = logs_ / "geometry.txt";
  X("xwininfo -id " + window + " > " + geometry.string());
  const std::string info = ReadText(geometry);
  EXPECT_NE(info.find("Width: 1280\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 960\n"), std::string::npos) << info;
}

// The X server goes away under the game (it crashed, the session ended): the game ends as by its
// window's close button, with the break key's "^C" and exit code 255, not with Xlib's exit(1),
// the code of a confirmed quit.
TEST_F(XvfbGame, ALostXConnectionEndsAsTheCloseButton) {
  TempFolder run;
  std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run / "SPINDRP.DAT");
  game_ = Spawn({SPINDROPPER_BINARY}, run.Path(), WindowEnvironment(), logs_ / "game.txt");
  ASSERT_EQ(X("timeout 30 xdotool search --sync --name '^Spindropper$' >/dev/null"), 0)
      << ReadText(logs_ / "game.txt");
  xvfb_->Stop(SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(60)));
  EXPECT_EQ(exitCode_, 255);
  const std::string output = ReadText(logs_ / "game.txt");
  EXPECT_EQ(output.substr(output.size() - 4), "^C\r\n") << output;
  EXPECT_NE(output.find("Spindropper: the connection to the X server was lost\n"),
            std::string::npos)
      << output;
}

// Every file and folder under a folder, with its size and time of change: what a run wrote.
std::map<std::string, std::pair<uintmax_t, int64_t>> FilesUnder(const std::filesystem::path& root) {
  std::map<std::string, std::pair<uintmax_t, int64_t>> files;
  std::error_code error;
  for (auto entry = std::filesystem::recursive_directory_iterator(root, error);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) != 0) continue;
    const int64_t changed = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    files[std::filesystem::relative(entry->path(), root).string()] = {
        S_ISREG(info.st_mode) ? uintmax_t(info.st_size) : 0, changed};
  }
  return files;
}

// The installed game, as a player starts it: the package's program run by an ordinary user from
// their home, with nothing of the build around it. CI installs the package and names the program
// and the user (.ci/package-test.sh); without them there is nothing to test.
TEST_F(XvfbGame, TheInstalledGamePlayedByAPlayerFromTheirHome) {
  const char* program = std::getenv("SPINDROPPER_INSTALLED_PROGRAM");
  const char* player = std::getenv("SPINDROPPER_PLAYER");
  if (!program || !player) {
    GTEST_SKIP() << "SPINDROPPER_INSTALLED_PROGRAM and SPINDROPPER_PLAYER are not set";
  }
  const passwd* account = ::getpwnam(player);
  ASSERT_NE(account, nullptr) << player;
  const std::filesystem::path home = account->pw_dir;
  const auto before = FilesUnder(home);

  game_ =
      Spawn({"runuser", "-u", player, "--", "env", "-i", "HOME=" + home.string(),
             std::string("USER=") + player, std::string("LOGNAME=") + player,
             "PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games", "DISPLAY=" + display_,
             "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", program, "--nosound"},
            home, {}, logs_ / "game.txt");
  const std::filesystem::path folder = home / ".local" / "share" / "spindropper";
  PlayAGameWithANameAndQuit(folder / "SPINDR.REC");

  // The record file is the player's, in a data folder of the player's alone.
  struct stat info {};
  ASSERT_EQ(::stat((folder / "SPINDR.REC").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, account->pw_uid);
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Nothing else in the home changed: the folders made for the record file, and the file. The
  // one other writer is the system's OpenGL driver behind SDL's renderer: Mesa keeps the shaders
  // it compiled in the XDG cache folder, ~/.cache/mesa_shader_cache, as it does for any program
  // that draws with OpenGL; that folder is its own, not the game's.
  const std::string driverCache = ".cache/mesa_shader_cache";
  auto driversOwn = [&](const std::string& name) {
    return name == ".cache" || name.rfind(driverCache, 0) == 0;
  };
  const auto after = FilesUnder(home);
  std::vector<std::string> changed;
  for (const auto& [name, state] : after) {
    const auto was = before.find(name);
    if ((was == before.end() || was->second != state) && !driversOwn(name)) {
      changed.push_back(name);
    }
  }
  for (const auto& [name, state] : before) {
    if (after.count(name) == 0) changed.push_back("(removed) " + name);
  }
  std::vector<std::string> expected;
  for (const char* made : {".local", ".local/share", ".local/share/spindropper",
                           ".local/share/spindropper/SPINDR.REC"}) {
    if (before.count(made) == 0 || std::string(made).find("SPINDR.REC") != std::string::npos) {
      expected.push_back(made);
    }
  }
  // A folder that held the new one has a new time of change.
  for (const char* parent : {".local", ".local/share"}) {
    if (before.count(parent) != 0 && after.at(parent) != before.at(parent)) {
      expected.push_back(parent);
    }
  }
  std::sort(expected.begin(), expected.end());
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, expected);

  // And nothing of the player's was left in the shared temporary folders.
  for (const char* shared : {"/tmp", "/var/tmp", "/dev/shm"}) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shared, error)) {
      struct stat owner {};
      if (::lstat(entry.path().c_str(), &owner) == 0) {
        EXPECT_NE(owner.st_uid, account->pw_uid) << entry.path();
      }
    }
  }
}

}  // namespace

// The Windows program as a player gets it, under Debian's Wine in a window of an Xvfb of the
// test's own: the game from the zip played to the high-score table and started again, its stops
// in a message box, its text options, and the installer and uninstaller run silently. The
// Windows build is named by SPINDROPPER_WINDOWS_BUILD (make windows-test sets it), whose Wine
// prefix the tests share: they run one at a time, each with no Spindropper folder in the
// prefix's %APPDATA% to begin with. Every wait is for something the program shows or writes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_screens.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  return ::WaitFor(condition, limit, std::chrono::milliseconds(100));
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// The golden runs' frames of the screens looked for, and the rectangles of them compared: the
// title's logo once its zoom is over, and the ready screen's line under its banner.
const fs::path kTitleFrame =
    fs::path(SPINDROPPER_SOURCE_DIR) / "tests/golden/approved/quit_from_play-990.png";
const fs::path kReadyFrame =
    fs::path(SPINDROPPER_SOURCE_DIR) / "tests/golden/approved/lose_and_enter_name-3650.png";

class WineGame : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("SPINDROPPER_WINDOWS_BUILD");
    if (!build || !*build) GTEST_SKIP() << "SPINDROPPER_WINDOWS_BUILD names no Windows build";
    build_ = build;
    for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo"}) {
      ASSERT_TRUE(HaveCommand(tool)) << tool << " is not installed";
    }
    ASSERT_TRUE(fs::exists(WineRun())) << "no Windows build in " << build_;
    xvfb_.emplace("1280x1024", logs_ / "xvfb.txt");
    ASSERT_TRUE(xvfb_->Ready()) << ReadText(logs_ / "xvfb.txt");
    // Wine's desktop, which every window of the prefix is drawn through, lives as long as its
    // server and keeps the display it started on: each test starts a server of its own, on its
    // own display.
    EndWineServer();
    appData_ = UnixPath(Trimmed(Wine({"cmd", "/c", "echo", "%APPDATA%"})));
    localAppData_ = UnixPath(Trimmed(Wine({"cmd", "/c", "echo", "%LOCALAPPDATA%"})));
    ASSERT_TRUE(fs::is_directory(appData_)) << appData_;
    fs::remove_all(GameFolder());
  }

  void TearDown() override {
    if (game_ > 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
    // With the server goes every Wine process of the test, a killed program's too.
    if (!build_.empty()) EndWineServer();
    xvfb_.reset();
  }

  void EndWineServer() {
    const std::string server =
        "WINEPREFIX=" + Quoted((build_ / "wine").string()) + " /usr/lib/wine/wineserver64";
    RunCommand(server + " -k >/dev/null 2>&1; " + server + " -w >/dev/null 2>&1");
  }

  fs::path WineRun() const { return build_ / "wine-run"; }
  fs::path GameFolder() const { return appData_ / "Spindropper"; }

  static std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

  // A Windows program's standard output, run to its end under the build's Wine on our display.
  std::string Wine(const std::vector<std::string>& command) {
    std::string line = "DISPLAY=" + xvfb_->Display() + " " + Quoted(WineRun().string());
    for (const std::string& word : command) line += " " + Quoted(word);
    return RunCommand(line + " 2>/dev/null").output;
  }

  // The Unix path of a Windows one, as Wine maps it.
  fs::path UnixPath(const std::string& windowsPath) {
    return Trimmed(Wine({"winepath", "-u", windowsPath}));
  }

  // Starts a Windows program under Wine in our Xvfb, without a sound card, its output in
  // logs/game.txt.
  void Start(const std::vector<std::string>& command, const fs::path& folder) {
    ChildSpec spec;
    spec.args = {WineRun().string()};
    spec.args.insert(spec.args.end(), command.begin(), command.end());
    spec.folder = folder;
    spec.environment = {{"DISPLAY", xvfb_->Display()}, {"SPINDROPPER_NOSOUND", "1"}};
    spec.output = logs_ / "game.txt";
    game_ = Spawn(spec);
    ASSERT_GT(game_, 0);
  }

  // True once the program has ended; its exit code then in exitCode_.
  bool GameEnded() {
    int status = 0;
    if (game_ <= 0 || waitpid(game_, &status, WNOHANG) != game_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    game_ = 0;
    return true;
  }

  int X(const std::string& command) {
    return std::system(("export DISPLAY=" + xvfb_->Display() + "; " + command).c_str());
  }

  void Keys(const std::string& window, const std::string& keys) {
    X("xdotool windowfocus --sync " + window + " key --delay 60 " + keys + " >/dev/null 2>&1");
  }

  // The first window named "Spindropper" once one shows; empty when the program ended first.
  std::string WaitForWindow() {
    std::string window;
    WaitFor(
        [&] {
          const CommandResult found =
              RunCommand("DISPLAY=" + xvfb_->Display() +
                         " xdotool search --onlyvisible --name '^Spindropper$' 2>/dev/null");
          window = Trimmed(found.output.substr(0, found.output.find('\n')));
          return !window.empty() || GameEnded();
        },
        std::chrono::seconds(90));
    return window;
  }

  std::optional<WindowPicture> Picture(const std::string& window) {
    return WindowPicture::Capture(xvfb_->Display(), window, logs_ / "window.xwd");
  }

  // Plays the game whose window it is from its title to the high-score table (the title and the
  // ready screen take Enter; in the game "G" jumps to the top level so that it is soon lost).
  // True when the table asks for a name.
  bool PlayToTheTable(const std::string& window) {
    const std::vector<uint8_t> title = FrameOfPng(kTitleFrame);
    const std::vector<uint8_t> ready = FrameOfPng(kReadyFrame);
    EXPECT_FALSE(title.empty() || ready.empty()) << kTitleFrame << ", " << kReadyFrame;
    double titleShare = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          titleShare = ShareLike(Picture(window), title, 30, 6, 260, 48);
          return titleShare > 0.9 || GameEnded();
        },
        std::chrono::seconds(60)))
        << "the title's logo: " << titleShare << "\n"
        << ReadText(logs_ / "game.txt");
    // Enter while the title shows, and no more: a second one would leave the ready screen too.
    double readyShare = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::optional<WindowPicture> picture = Picture(window);
          readyShare = ShareLike(picture, ready, 10, 176, 180, 12, 1);
          if (ShareLike(picture, title, 30, 6, 260, 48) > 0.9) Keys(window, "Return");
          return readyShare > 0.9 || GameEnded();
        },
        std::chrono::seconds(30)))
        << "the ready screen's line: " << readyShare;
    // Enter starts the game; in it, "G" until the table shows all its rows.
    Keys(window, "Return");
    bool asks = false;
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::optional<WindowPicture> picture = Picture(window);
          asks = ShowsNameEntry(picture, SPINDROPPER_DATA_FILE);
          if (ShowsTheTablesLastRow(picture, SPINDROPPER_DATA_FILE) || GameEnded()) return true;
          if (!ShowsTable(picture, SPINDROPPER_DATA_FILE)) Keys(window, "G");
          return false;
        },
        std::chrono::seconds(120)));
    EXPECT_GT(game_, 0) << ReadText(logs_ / "game.txt");
    // The question follows the last row at once, where a place was won: a few frames later it
    // shows, or none comes.
    for (int look = 0; look < 5 && !asks; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      asks = ShowsNameEntry(Picture(window), SPINDROPPER_DATA_FILE);
    }
    return asks;
  }

  // Types the name into the name entry and waits for the table holding it to be saved in
  // `record`, then for the table read back from the file; its picture. A "G" that reached the
  // game only once the entry began is taken back first.
  std::optional<WindowPicture> EnterName(const std::string& window, const std::string& name,
                                         const fs::path& record) {
    Keys(window, "BackSpace BackSpace " + name + " Return");
    EXPECT_TRUE(WaitFor([&] { return Holds(ReadText(record), name) || GameEnded(); },
                        std::chrono::seconds(30)))
        << ReadText(logs_ / "game.txt");
    std::optional<WindowPicture> shown;
    EXPECT_TRUE(WaitFor(
        [&] {
          shown = Picture(window);
          return (ShowsTheTablesLastRow(shown, SPINDROPPER_DATA_FILE) &&
                  !ShowsNameEntry(shown, SPINDROPPER_DATA_FILE)) ||
                 GameEnded();
        },
        std::chrono::seconds(30)));
    return shown;
  }

  // Leaves the table and quits with Esc and "S", as a player does.
  void Quit(const std::string& window) {
    ASSERT_TRUE(WaitFor(
        [&] {
          Keys(window, "Return Escape S");
          return GameEnded();
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(exitCode_, 1) << ReadText(logs_ / "game.txt");
  }

  fs::path Record() const { return GameFolder() / "SPINDR.REC"; }

  // Whether the record file's table holds an entry of the name typed with xdotool's keys ("Q R X"),
  // padded to ten.
  static bool Holds(const std::string& table, const std::string& keys) {
    std::string name;
    for (const char c : keys) {
      if (c != ' ') name += c;
    }
    // The name entry keeps a name padded with blanks to its ten letters.
    const std::string entry = '\x0a' + name + std::string(10 - name.size(), ' ');
    for (std::size_t place = 0; place < 10 && table.size() == 140; ++place) {
      if (table.substr(11 * place, 11) == entry) return true;
    }
    return false;
  }

  // The zip unpacked in a folder of the test's own: its Spindropper folder.
  fs::path UnpackedZip() {
    std::optional<fs::path> zip;
    for (const fs::directory_entry& entry : fs::directory_iterator(build_)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("spindropper-", 0) == 0 && name.size() > 10 &&
          name.substr(name.size() - 10) == "-win64.zip") {
        zip = entry.path();
      }
    }
    EXPECT_TRUE(zip) << "no spindropper-VERSION-win64.zip in " << build_;
    if (!zip) return {};
    EXPECT_EQ(RunCommand("cd " + Quoted(unpacked_.Path().string()) + " && cmake -E tar xf " +
                         Quoted(zip->string()))
                  .status,
              0);
    return unpacked_ / "Spindropper";
  }

  fs::path build_;
  fs::path appData_;
  fs::path localAppData_;
  TempFolder logs_;
  TempFolder unpacked_;
  std::optional<XvfbServer> xvfb_;
  pid_t game_ = 0;
  int exitCode_ = -1;
};

TEST_F(WineGame, TheZipsGameIsPlayedToTheTableAndTheNextStartKeepsIt) {
  const fs::path game = UnpackedZip();
  ASSERT_TRUE(fs::exists(game / "spindropper.exe"));
  for (const char* file :
       {"SDL2.dll", "SPINDRP.DAT", "README.md", "LICENSE", "licences/SDL2.txt"}) {
    EXPECT_TRUE(fs::exists(game / file)) << file;
  }
  EXPECT_EQ(ReadText(game / "SPINDRP.DAT"), ReadText(SPINDROPPER_DATA_FILE))
      << "the zip's data file is the native build's";

  // Started in its own folder, as from its icon: the table goes into %APPDATA%\Spindropper.
  Start({(game / "spindropper.exe").string()}, game);
  std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(logs_ / "game.txt");
  ASSERT_TRUE(PlayToTheTable(window)) << "a first game always wins a place";
  const std::optional<WindowPicture> firstTable = EnterName(window, "Q R X", Record());
  ASSERT_NO_FATAL_FAILURE(Quit(window));
  const std::string output = ReadText(logs_ / "game.txt");
  EXPECT_NE(output.find(" Placa de som não encontrada. "), std::string::npos) << output;
  EXPECT_NE(output.find(" Obrigado por jogar SPINDROPPER - QRX    "), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(game / "SPINDR.REC")) << "the zip's folder keeps no table";
  const std::string saved = ReadText(Record());

  // The second start reads the table: a game that wins no place shows it as the first left it;
  // one that does puts its entry in among the first one's.
  Start({(game / "spindropper.exe").string()}, game);
  window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(logs_ / "game.txt");
  if (PlayToTheTable(window)) {
    EnterName(window, "B I A", Record());
    const std::string table = ReadText(Record());
    std::size_t place = 0;
    while (place < 10 && table.substr(11 * place, 11) == saved.substr(11 * place, 11)) ++place;
    ASSERT_LT(place, 10u);
    EXPECT_TRUE(Holds(table, "BIA"));
    // Below the new entry, the first start's entries one place down.
    EXPECT_EQ(table.substr(11 * (place + 1), 11 * (9 - place)),
              saved.substr(11 * place, 11 * (9 - place)));
  } else {
    ASSERT_TRUE(WaitFor(
        [&] {
          return ShareSame(Picture(window), firstTable, 0, 0, 320, 200) > 0.99 || GameEnded();
        },
        std::chrono::seconds(30)))
        << "the table shown is not the one the first start saved";
    EXPECT_EQ(ReadText(Record()), saved);
  }
  ASSERT_NO_FATAL_FAILURE(Quit(window));
}

// A stop at start-up, with no console to show it, comes in a message box with the console's
// text, and the program ends when it is closed.
TEST_F(WineGame, AStopAtStartUpIsShownInAMessageBox) {
  const fs::path game = UnpackedZip();
  fs::remove(game / "SPINDRP.DAT");
  Start({(game / "spindropper.exe").string()}, game);
  const std::string box = WaitForWindow();
  ASSERT_FALSE(box.empty()) << "no message box; " << ReadText(logs_ / "game.txt");
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys(box, "Return");
        return GameEnded();
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(exitCode_, 1);
  // Written to the file it goes to by the program's end.
  const std::string output = ReadText(logs_ / "game.txt");
  EXPECT_NE(output.find(" Erro ao ler o arquivo SPINDRP.DAT. "), std::string::npos) << output;
}

// --help and --version write their text where standard output goes, and --help ends with the
// places of the files: the data file beside the program, the table in %APPDATA%.
TEST_F(WineGame, TextOptionsWriteWhereTheOutputGoes) {
  const fs::path game = UnpackedZip();
  const std::string help = Wine({(game / "spindropper.exe").string(), "--help"});
  EXPECT_NE(help.find("Usage: spindropper [OPTIONS]"), std::string::npos) << help;
  EXPECT_NE(help.find("%APPDATA%\\Spindropper\\spindropper.conf"), std::string::npos);
  EXPECT_NE(help.find("\\AppData\\Roaming\\Spindropper\\SPINDR.REC"), std::string::npos) << help;
  EXPECT_NE(help.find("Spindropper\\SPINDRP.DAT"), std::string::npos) << help;
  EXPECT_NE(Wine({(game / "spindropper.exe").string(), "--version"}).find("spindropper 1.0"),
            std::string::npos);
}

// The installer, run silently, puts the program and its Start menu entry in place for the player
// alone; the uninstaller takes them away again and leaves the player's table as it was.
TEST_F(WineGame, TheInstallerAndItsUninstallerLeaveTheTable) {
  std::optional<fs::path> setup;
  for (const fs::directory_entry& entry : fs::directory_iterator(build_)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 16 && name.substr(name.size() - 16) == "-win64-setup.exe")
      setup = entry.path();
  }
  ASSERT_TRUE(setup) << "no installer in " << build_;
  const fs::path installed = localAppData_ / "Programs" / "Spindropper";
  const fs::path entry =
      appData_ / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Spindropper.lnk";
  fs::remove_all(installed);
  fs::remove(entry);

  Start({setup->string(), "/S"}, build_);
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(120)));
  EXPECT_EQ(exitCode_, 0);
  for (const char* file : {"spindropper.exe", "SDL2.dll", "SPINDRP.DAT", "uninstall.exe"}) {
    EXPECT_TRUE(fs::exists(installed / file)) << file;
  }
  EXPECT_TRUE(fs::exists(entry));

  // The installed game starts, from the folder of its Start menu entry, to its title; the
  // window's close button (Alt+F4) ends it as the break key does.
  Start({(installed / "spindropper.exe").string()}, installed);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << ReadText(logs_ / "game.txt");
  const std::vector<uint8_t> title = FrameOfPng(kTitleFrame);
  ASSERT_TRUE(WaitFor(
      [&] { return ShareLike(Picture(window), title, 30, 6, 260, 48) > 0.9 || GameEnded(); },
      std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys(window, "alt+F4");
        return GameEnded();
      },
      std::chrono::seconds(30)));
  EXPECT_EQ(exitCode_, 255);

  // A table of the player's, as the game keeps it.
  fs::create_directories(GameFolder());
  std::string table =
      ReadText(SPINDROPPER_SOURCE_DIR "/tests/tools/headless/data/nine_long_games.rec");
  ASSERT_EQ(table.size(), 140u);
  std::ofstream(Record(), std::ios::binary) << table;

  // The uninstaller hands its work to a copy of itself and ends: its work is done when the files
  // are gone.
  Start({(installed / "uninstall.exe").string(), "/S"}, installed.parent_path());
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(60)));
  ASSERT_TRUE(WaitFor([&] { return !fs::exists(installed) && !fs::exists(entry); },
                      std::chrono::seconds(60)))
      << "left behind: " << (fs::exists(installed) ? installed.string() : entry.string());
  EXPECT_EQ(ReadText(Record()), table) << "the player's table stays";
}

}  // namespace

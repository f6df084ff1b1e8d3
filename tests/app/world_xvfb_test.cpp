// The world table's players' side in the real program, in a window under Xvfb, played with
// xdotool: a replay watched in the window shows the headless runner's frames; nothing leaves the
// computer without the world setting; a server that never answers costs the start a second; and,
// against the real server (where it is built), a game played in the window and its name go to the
// world table, which enters what the player's own table shows, and the run is watched again by its
// watch link. Every wait is for what the program shows or writes, with a generous limit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/picture/colour.h"
#include "platform/host/picture/png_image.h"
#include "replay/replay_format.h"
#include "tests/support/canned_http_server.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_picture.h"
#include "tests/support/xvfb_server.h"
#ifdef SPINDROPPER_SERVER
#include "tests/support/world_server_process.h"
#endif

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Environment = std::vector<std::pair<std::string, std::string>>;

class XvfbWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xdpyinfo", "xwd"}) {
      if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    xvfb_.emplace("1280x1024", logs_ / "xvfb.txt");
    ASSERT_TRUE(xvfb_->Ready()) << ReadText(logs_ / "xvfb.txt");
    std::filesystem::copy_file(SPINDROPPER_DATA_FILE, run_ / "SPINDRP.DAT");
  }

  void TearDown() override {
    if (game_ > 0 && waitpid(game_, nullptr, WNOHANG) == 0) {
      kill(game_, SIGKILL);
      waitpid(game_, nullptr, 0);
    }
    xvfb_.reset();
  }

  // The program in the run folder, on our Xvfb, with no sound card and a home of its own.
  void StartGame(const std::vector<std::string>& arguments, Environment environment = {}) {
    ChildSpec child;
    child.args = {SPINDROPPER_BINARY};
    child.args.insert(child.args.end(), arguments.begin(), arguments.end());
    child.folder = run_.Path();
    child.environment = {{"DISPLAY", xvfb_->Display()},
                         {"SDL_VIDEODRIVER", "x11"},
                         {"SDL_AUDIODRIVER", "dummy"},
                         {"SPINDROPPER_NOSOUND", "1"},
                         {"HOME", home_.Path().string()},
                         {"XDG_CONFIG_HOME", (home_ / "c").string()},
                         {"XDG_DATA_HOME", (home_ / "d").string()}};
    child.environment.insert(child.environment.end(), environment.begin(), environment.end());
    child.output = logs_ / "game.txt";
    child.errors = logs_ / "errors.txt";
    game_ = Spawn(child);
    ASSERT_GT(game_, 0);
  }

  std::string Output() { return ReadText(logs_ / "game.txt") + ReadText(logs_ / "errors.txt"); }

  int X(const std::string& command) {
    return std::system(("export DISPLAY=" + xvfb_->Display() + "; " + command).c_str());
  }
  void Keys(const std::string& keys) { X("xdotool key --delay 60 " + keys + " >/dev/null 2>&1"); }

  // The program's window once it shows, given the keyboard; empty when none came.
  std::string GameWindow() {
    const fs::path found = logs_ / "window.txt";
    if (X("timeout 30 xdotool search --sync --name '^Spindropper$' | head -n 1 > " +
          found.string()) != 0) {
      return {};
    }
    std::string window = ReadText(found);
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    if (!window.empty()) X("xdotool windowfocus --sync " + window + " >/dev/null 2>&1");
    return window;
  }

  // True once the program has ended; its exit code then in exitCode_.
  bool GameEnded() {
    int status = 0;
    if (game_ <= 0 || waitpid(game_, &status, WNOHANG) != game_) return false;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    game_ = 0;
    return true;
  }

  // Plays the program started in the window through the title, a game lost at level 20 and a
  // name typed into its table, as a player would: keys the screens take what they need from,
  // until the default table is made at the game over, then the name until the table holds it
  // (the letters typed before the name entry began are dropped: it may be QRX, RX, X or none).
  // The table with the name, as the player's own file has it.
  std::string PlayToAName() {
    const std::string window = GameWindow();
    EXPECT_FALSE(window.empty()) << Output();
    const fs::path record = run_ / "SPINDR.REC";
    EXPECT_TRUE(WaitFor(
        [&] {
          Keys("Return Right space G");
          return fs::exists(record) || GameEnded();
        },
        std::chrono::seconds(180)))
        << Output();
    const std::string defaults = ReadText(record);
    EXPECT_TRUE(WaitFor(
        [&] {
          Keys("Q R X Return");
          return ReadText(record) != defaults || GameEnded();
        },
        std::chrono::seconds(90)))
        << Output();
    return ReadText(record);
  }

  TempFolder logs_, run_, home_;
  std::optional<XvfbServer> xvfb_;
  pid_t game_ = 0;
  int exitCode_ = -1;
};

#ifndef SPINDROPPER_SERVER
TEST_F(XvfbWorld, WithoutTheWorldSettingNothingLeavesTheComputer) {
  // Every web request of the program would go through this proxy: none may come.
  CannedHttpServer proxy([](const CannedRequest&) { return CannedAnswer{}; });
  ASSERT_FALSE(proxy.Url().empty());
  Environment environment;
  for (const char* name :
       {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
    environment.emplace_back(name, proxy.Url());
  }
  StartGame({}, environment);
  const std::string table = PlayToAName();
  ASSERT_EQ(table.size(), 140u) << Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        Keys("Return Escape S");
        return GameEnded();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(exitCode_, 1) << Output();
  EXPECT_TRUE(proxy.Requests().empty()) << proxy.Requests()[0].target;
  EXPECT_FALSE(fs::exists(run_ / "world-outbox"));
  EXPECT_FALSE(fs::exists(home_ / "d" / "spindropper" / "world-outbox"));
  EXPECT_EQ(Output().find("world"), std::string::npos) << Output();
}

TEST_F(XvfbWorld, AServerThatNeverAnswersCostsTheStartASecondAndTheGamePlaysAsAlways) {
  SilentPort silent;
  StartGame({"--world", silent.Url()});
  ASSERT_FALSE(GameWindow().empty()) << Output();
  ASSERT_TRUE(WaitFor([&] { return Output().find("Placa de som") != std::string::npos; },
                      std::chrono::seconds(30)));
  EXPECT_NE(Output().find("Spindropper: no ticket from the world table at " + silent.Url() +
                          " (no answer within 1000 ms): this run plays as always and is not sent"),
            std::string::npos)
      << Output();
  kill(game_, SIGTERM);  // as the window's close button
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(30)));
  EXPECT_EQ(exitCode_, 255);
  EXPECT_FALSE(fs::exists(run_ / "world-outbox" / "sent.log"));
}

// The headless runner's run of a script, with the PNG of one frame.
struct HeadlessFrames {
  std::string output;
  ReadPngResult still;
};
HeadlessFrames PlayHeadless(const fs::path& script, const fs::path& folder) {
  ChildSpec child;
  child.args = {SPINDROPPER_HEADLESS, "--quiet", "--out", folder.string(), script.string()};
  child.folder = folder;
  child.output = folder / "headless.txt";
  WaitForChild(Spawn(child));
  return {ReadText(folder / "headless.txt"), ReadIndexedPng(folder / "still.png")};
}

TEST_F(XvfbWorld, AReplayWatchedInTheWindowShowsTheHeadlessRunnersFrames) {
  const fs::path script = SPINDROPPER_WATCH_SCRIPT;
  TempFolder headless;
  const HeadlessFrames expected = PlayHeadless(script, headless.Path());
  ASSERT_TRUE(expected.still.Ok()) << expected.still.error << expected.output;
  ASSERT_NE(expected.output.find("frame 2000 "), std::string::npos) << expected.output;

  StartGame({"--watch", script.string()});
  const std::string window = GameWindow();
  ASSERT_FALSE(window.empty()) << Output();
  // The ready screen waits for Enter from about retrace 1540 to the script's Enter at 3000: once
  // the frame of 2000 has been shown, the watch stands still on it (Space), and the window shows
  // what the headless runner's PNG of that frame holds.
  ASSERT_TRUE(WaitFor([&] { return Output().find("frame 2000 ") != std::string::npos; },
                      std::chrono::seconds(90)))
      << Output();
  Keys("space");
  ASSERT_TRUE(WaitFor([&] { return Output().find("paused") != std::string::npos; },
                      std::chrono::seconds(10)));
  const std::optional<WindowPicture> picture =
      WindowPicture::Capture(xvfb_->Display(), window, logs_ / "still.xwd");
  ASSERT_TRUE(picture);
  int differing = 0;
  for (int y = 0; y < 200; y += 4) {
    for (int x = 0; x < 320; x += 4) {
      const uint8_t index = expected.still.pixels[std::size_t(y * 320 + x)];
      const std::array<uint8_t, 3> colour{
          ExpandDacComponent(expected.still.palette[3 * index]),
          ExpandDacComponent(expected.still.palette[3 * index + 1]),
          ExpandDacComponent(expected.still.palette[3 * index + 2])};
      if (picture->GamePixel(x, y) != colour) ++differing;
    }
  }
  EXPECT_EQ(differing, 0) << "of the window's pixels, against the headless frame 2000";

  // On, sixteen times as fast, to the replay's own quit.
  Keys("space Right Right Right Right");
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(60))) << Output();
  EXPECT_EQ(exitCode_, 1) << Output();
  const std::string output = Output();
  EXPECT_NE(output.find("watching at 16x"), std::string::npos) << output;
  // The watched game is the recorded one: it had a sound card, whatever this computer has.
  EXPECT_NE(output.find(" Placa de som encontrada. "), std::string::npos) << output;
  std::size_t lines = 0;
  for (std::size_t at = expected.output.find("frame "); at != std::string::npos;
       at = expected.output.find("frame ", at + 1)) {
    const std::string line = expected.output.substr(at, expected.output.find('\n', at) - at);
    EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << " not shown: " << output;
    ++lines;
  }
  EXPECT_EQ(lines, 4u);
}

#else
// Built with the real server alone (label world): the one test that needs it.
// The entries' names of a record file, the blanks the game pads them with left out.
std::vector<std::string> NamesOf(const std::string& record) {
  std::vector<std::string> names;
  for (std::size_t place = 0; place < 10 && record.size() >= 140; ++place) {
    std::string name = record.substr(11 * place + 1, std::min<std::size_t>(record[11 * place], 10));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    names.push_back(name);
  }
  return names;
}

TEST_F(XvfbWorld, AGamePlayedInTheWindowAndClosedGoesToTheWorldTableAndIsWatchedByItsLink) {
  // A table that takes runs only as fast as they were played, as a public one does.
  TempFolder serverFolder;
  WorldServerProcess server(SPINDROPPER_SERVER, serverFolder.Path());
  ASSERT_TRUE(server.Start()) << server.Log();

  StartGame({"--world", server.Url()});
  const std::string table = PlayToAName();
  const std::vector<std::string> names = NamesOf(table);
  // The new entry: the one place that is not the default table's.
  const auto typed = std::find_if(names.begin(), names.end(),
                                  [](const std::string& name) { return name != "ANONIMO"; });
  ASSERT_NE(typed, names.end()) << Output();

  // The window closed at once on the table, as a player does: the program ends once the run
  // has gone, when as much time has passed as it lasts, and the table enters it.
  kill(game_, SIGTERM);
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(60))) << Output();
  EXPECT_EQ(exitCode_, 255);
  EXPECT_NE(Output().find("Spindropper: the run goes to the world table in "), std::string::npos)
      << Output();
  EXPECT_NE(Output().find("Spindropper: the world table has the run (replay "), std::string::npos)
      << Output();
  for (const auto& entry : fs::directory_iterator(run_ / "world-outbox")) {
    EXPECT_EQ(entry.path().extension(), ".log") << "nothing left waiting: " << entry.path();
  }
  Json entries;
  ASSERT_TRUE(WaitFor(
      [&] {
        const Json world = Json::parse(server.Get("/api/v1/table"), nullptr, false);
        if (world.is_object() && world["entries"].size() == 1) entries = world["entries"];
        return !entries.is_null();
      },
      std::chrono::seconds(60)))
      << Output() << server.Log();
  EXPECT_EQ(entries[0].value("name", ""), *typed);
  // The time the player's table shows for the name, as hh:mm.ss.
  const std::size_t place = std::size_t(typed - names.begin());
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d.%02d", int(uint8_t(table[110 + place])),
                int(uint8_t(table[120 + place])), int(uint8_t(table[130 + place])));
  EXPECT_EQ(entries[0].value("time", ""), time);

  // Its watch link, as the page gives it, played in the window to the run's end.
  const std::string id = entries[0].value("replay", "");
  ASSERT_TRUE(IsTicketText(id) && !id.empty());
  StartGame({"--watch", server.Url() + "/?watch=" + id});
  ASSERT_FALSE(GameWindow().empty()) << Output();
  Keys("Right Right Right Right");
  ASSERT_TRUE(WaitFor([&] { return GameEnded(); }, std::chrono::seconds(120))) << Output();
  EXPECT_EQ(exitCode_, 1) << "the world's replay ends in the quit: " << Output();
  EXPECT_NE(
      Output().find("fetching the replay " + server.Url() + "/api/v1/replays/" + id + "/file"),
      std::string::npos)
      << Output();
}
#endif

}  // namespace

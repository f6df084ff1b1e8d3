// The real test card in a real window: started under an X server (Xvfb), photographed, and ended
// by keys sent through the X server, as a player would. Every wait is on what the program or the
// server shows, with a generous limit so that a broken build fails instead of hanging.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/picture/colour.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/xvfb_server.h"
#include "tools/testcard/testcard_picture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(20);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// A child process with its environment and its standard output in a file. It is ended with the
// test, even when the test itself is killed: no server or window outlives it.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::filesystem::path& folder, const std::filesystem::path& output) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (chdir(folder.c_str()) != 0) _exit(126);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  // Built with the sanitizers, a program started here checks its own leaks but not those of the
  // system libraries SDL starts (D-Bus keeps a buffer to the end).
  setenv("LSAN_OPTIONS", "suppressions=" SPINDROPPER_LSAN_SUPPRESSIONS ":print_suppressions=0", 0);
  for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// The exit code once the child has ended, or nothing when it is still running at the limit.
std::optional<int> WaitForExit(pid_t pid) {
  const auto limit = Clock::now() + kPatience;
  while (Clock::now() < limit) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return std::nullopt;
}

// A binary PPM (P6) picture as ImageMagick's import writes it.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  uint32_t At(int x, int y) const {
    const std::size_t at = (std::size_t(y) * width + x) * 3;
    if (x < 0 || y < 0 || x >= width || y >= height || at + 2 >= rgb.size()) return 0xFFFFFFFF;
    return (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | rgb[at + 2];
  }
};

std::optional<Picture> ReadPpm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Picture picture;
  if (!(in >> magic >> picture.width >> picture.height >> maxValue) || magic != "P6" ||
      maxValue != 255 || picture.width <= 0 || picture.height <= 0) {
    return std::nullopt;
  }
  in.get();
  picture.rgb.resize(std::size_t(picture.width) * picture.height * 3);
  if (!in.read(reinterpret_cast<char*>(picture.rgb.data()), std::streamsize(picture.rgb.size()))) {
    return std::nullopt;
  }
  return picture;
}

uint32_t ShownColour(uint8_t index) {
  const TestcardColour& c = kTestcardPalette[index];
  return (uint32_t(ExpandDacComponent(c.red)) << 16) |
         (uint32_t(ExpandDacComponent(c.green)) << 8) | ExpandDacComponent(c.blue);
}

class TestcardWindow : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "import", "xdpyinfo"}) {
      if (!HaveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    const char* display = std::getenv("DISPLAY");
    if (display && *display) {
      display_ = display;
    } else {
      if (!HaveCommand("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
      xvfb_.emplace("1024x768", folder_ / "xvfb.log");
      display_ = xvfb_->Display();
    }
    ASSERT_TRUE(DisplayAnswers()) << "no X server answers on " << display_;
  }

  void TearDown() override {
    if (program_ > 0) {
      kill(program_, SIGKILL);
      waitpid(program_, nullptr, 0);
    }
    xvfb_.reset();
  }

  bool DisplayAnswers() const {
    return !display_.empty() &&
           RunCommand("xdpyinfo -display " + display_ + " >/dev/null 2>&1").status == 0;
  }

  std::string X(const std::string& command) const { return "DISPLAY=" + display_ + " " + command; }

  void StartTestcard(const std::string& displayForProgram) {
    // A key left held in a shared server would reach the new window as a key press (SDL reports
    // the keys that are down when a window gets the focus).
    RunCommand(X("xdotool keyup Escape Control_L Pause Return >/dev/null 2>&1"));
    program_ =
        Spawn({SPINDROPPER_TESTCARD_PATH},
              {"DISPLAY=" + displayForProgram, "SDL_VIDEODRIVER=x11", "SDL_RENDER_DRIVER=software",
               "SDL_FRAMEBUFFER_ACCELERATION=0", "SPINDROPPER_NOSOUND=1"},
              folder_.Path(), folder_ / "console.txt");
  }

  // The id of our program's window, waiting until it is mapped. Other tests may show windows of
  // the same name on the same server.
  std::string WaitForWindow() const {
    const CommandResult found =
        RunCommand(X("timeout 20 xdotool search --sync --all --onlyvisible --pid " +
                     std::to_string(program_) + " --name '^Spindropper$'"));
    const auto newline = found.output.find('\n');
    return found.status == 0 ? found.output.substr(0, newline) : std::string();
  }

  // Key presses sent to the window itself, so that no other window's focus matters. Only the
  // presses: the program may be gone before a release would arrive.
  void PressKeys(const std::string& window, const std::string& keys) const {
    ASSERT_EQ(RunCommand(X("xdotool keydown --window " + window + " " + keys)).status, 0);
  }

  std::optional<Picture> Photograph(const std::string& window) const {
    const std::filesystem::path shot = folder_ / "window.ppm";
    if (RunCommand(
            X("import -window " + window + " -depth 8 ppm:" + shot.string() + " 2>/dev/null"))
            .status != 0) {
      return std::nullopt;
    }
    return ReadPpm(shot);
  }

  // Where the centre of a 320x200 pixel lies in a window of the picture's size: the picture is
  // 4:3 (320x240 units), scaled to fit and centred.
  static std::pair<int, int> WindowPointOf(const Picture& picture, double x, double y) {
    const double scale = std::min(picture.width / 320.0, picture.height / 240.0);
    const double left = (picture.width - 320.0 * scale) / 2;
    const double top = (picture.height - 240.0 * scale) / 2;
    return {int(left + (x + 0.5) * scale), int(top + (y + 0.5) * 1.2 * scale)};
  }

  // Whether every bar shows its colour, each at its centre; the mismatches otherwise.
  static std::string BarMismatches(const Picture& picture) {
    std::string mismatches;
    for (int bar = 0; bar < 8; ++bar) {
      for (int y : {48, 140}) {
        const int x = bar * 40 + 20;
        const auto [wx, wy] = WindowPointOf(picture, x, y);
        const uint32_t want = ShownColour(TestcardColourAt(x, y));
        const uint32_t got = picture.At(wx, wy);
        if (got != want) {
          char line[96];
          std::snprintf(line, sizeof line, "(%d,%d) at (%d,%d): %06X, not %06X\n", x, y, wx, wy,
                        got, want);
          mismatches += line;
        }
      }
    }
    return mismatches;
  }

  // The window column where the moving block begins, in the band's middle row; -1 when not seen.
  static int BlockLeft(const Picture& picture) {
    const int y = WindowPointOf(picture, 0, 191).second;
    for (int x = 0; x < picture.width; ++x) {
      if (picture.At(x, y) == ShownColour(kTestcardBlockColour)) return x;
    }
    return -1;
  }

  TempFolder folder_;
  std::optional<XvfbServer> xvfb_;  // our own server, when DISPLAY names none
  std::string display_;
  pid_t program_ = -1;
};

TEST_F(TestcardWindow, ShowsItsColoursAt4To3AndEndsOnEsc) {
  StartTestcard(display_);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty()) << "no window; the program wrote: "
                               << ReadText(folder_ / "console.txt");

  // The first frames may still be black: look again until the picture is there.
  std::string mismatches = "no picture taken";
  std::optional<Picture> picture;
  const auto limit = Clock::now() + kPatience;
  while (Clock::now() < limit && !mismatches.empty()) {
    picture = Photograph(window);
    if (picture) mismatches = BarMismatches(*picture);
  }
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 960);
  EXPECT_EQ(picture->height, 720);
  EXPECT_EQ(mismatches, "");
  // The band under the bars is colour 0 at its right end, where the moving block has not come yet.
  const auto [bandX, bandY] = WindowPointOf(*picture, 319, 199);
  EXPECT_EQ(picture->At(bandX, bandY), ShownColour(0));

  PressKeys(window, "Escape");
  EXPECT_EQ(WaitForExit(program_), std::optional<int>(0));
  program_ = -1;
  EXPECT_EQ(ReadText(folder_ / "console.txt"), "Keys: 27\r\n");
}

TEST_F(TestcardWindow, TypedKeysArriveOnceAsBiosKeystrokes) {
  StartTestcard(display_);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  // Letters come with their text, the others at their press; none of them twice. The keys go to
  // the window with their releases, as it stays open; Esc, the last, only pressed.
  ASSERT_EQ(RunCommand(X("xdotool key --window " + window +
                         " a shift+b Up ctrl+Left Return BackSpace ctrl+c F1 alt+F7 KP_Enter"))
                .status,
            0);
  PressKeys(window, "Escape");
  EXPECT_EQ(WaitForExit(program_), std::optional<int>(0));
  program_ = -1;
  EXPECT_EQ(ReadText(folder_ / "console.txt"),
            "Keys: 97 66 0 72 0 115 13 8 3 0 59 0 110 13 27\r\n");
}

TEST_F(TestcardWindow, KeepsItsPictureWhenResizedAndEndsOnCtrlBreak) {
  StartTestcard(display_);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  // A wide window (that still fits the 1024x768 screen, which a photograph would cut): the
  // picture stays 4:3, 600x450, between black bars.
  ASSERT_EQ(RunCommand(X("xdotool windowsize --sync " + window + " 900 450")).status, 0);
  std::string mismatches = "no picture taken";
  std::optional<Picture> picture;
  const auto limit = Clock::now() + kPatience;
  while (Clock::now() < limit && !mismatches.empty()) {
    picture = Photograph(window);
    if (picture && picture->width == 900) mismatches = BarMismatches(*picture);
  }
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(mismatches, "");
  EXPECT_EQ(picture->At(10, 225), 0u) << "the bar at the left is black";
  EXPECT_EQ(picture->At(889, 225), 0u) << "the bar at the right is black";
  EXPECT_EQ(picture->At(151, 10), ShownColour(1)) << "the picture begins at x = 150";

  PressKeys(window, "ctrl+Pause");
  EXPECT_EQ(WaitForExit(program_), std::optional<int>(255));
  program_ = -1;
  EXPECT_EQ(ReadText(folder_ / "console.txt"), "^C\r\n");
}

// Without a window manager nothing carries out Alt+Enter: the window keeps its 960x720 while SDL
// takes it for the whole screen. The picture is laid out from the window's real size all the same,
// so all of it stays in view.
TEST_F(TestcardWindow, KeepsTheWholePictureInViewAfterAltEnterWithoutAWindowManager) {
  StartTestcard(display_);
  const std::string window = WaitForWindow();
  ASSERT_FALSE(window.empty());
  // The moving block tells the frames apart: once it has gone on some frames from where it was
  // when the key had reached the server, the frame shown comes after the change of mode.
  std::optional<Picture> picture = Photograph(window);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(RunCommand(X("xdotool key --window " + window + " alt+Return")).status, 0);
  picture = Photograph(window);
  ASSERT_TRUE(picture.has_value());
  const int blockAtKey = BlockLeft(*picture);
  std::string mismatches = "no picture taken after the change";
  const auto limit = Clock::now() + kPatience;
  while (Clock::now() < limit) {
    picture = Photograph(window);
    if (!picture) continue;
    const int block = BlockLeft(*picture);
    if (block >= 0 && (block >= blockAtKey + 12 || block < blockAtKey)) {
      mismatches = BarMismatches(*picture);
      break;
    }
  }
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 960);
  EXPECT_EQ(mismatches, "");
  // Each bar's colour reaches to its edges: a picture laid out for the whole screen would show
  // the last bars and rows shifted into the ones before them.
  for (int x : {1, 38, 281, 318}) {
    for (int y : {1, 94, 97, 182}) {
      const auto [wx, wy] = WindowPointOf(*picture, x, y);
      EXPECT_EQ(picture->At(wx, wy), ShownColour(TestcardColourAt(x, y))) << x << ", " << y;
    }
  }

  PressKeys(window, "Escape");
  EXPECT_EQ(WaitForExit(program_), std::optional<int>(0));
  program_ = -1;
}

TEST(TestcardWithoutDisplay, SaysTheVideoHasNoVgaAndEndsWith255) {
  TempFolder folder;
  const pid_t program = Spawn({SPINDROPPER_TESTCARD_PATH},
                              {"DISPLAY=:1999", "SDL_VIDEODRIVER=x11", "SPINDROPPER_NOSOUND=1"},
                              folder.Path(), folder / "console.txt");
  EXPECT_EQ(WaitForExit(program), std::optional<int>(255));
  EXPECT_EQ(ReadText(folder / "console.txt"),
            " Seu v\xC3\xAD"
            "deo n\xC3\xA3o suporta modo VGA. \r\n ");
}

}  // namespace

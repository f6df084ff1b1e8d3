// The verifier's confinement: once confined, a process computes, takes memory and writes to its
// output, and any attempt at a file, a socket or a program ends it on the spot.

#include "server/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

// Runs the action in a confined child; its wait status.
int Confined(const std::function<int()>& action) {
  const pid_t child = fork();
  if (child == 0) {
    std::string why;
    if (!ConfineToComputing(&why)) _exit(100);
    _exit(action());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

bool KilledBySystemCall(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS; }

// The sanitizers' run-time makes calls of its own: a sanitizer build's verifier runs unconfined,
// and only the refusals are tried there.
#if !SPINDROPPER_ADDRESS_SANITIZER
TEST(Sandbox, AConfinedProcessComputesAndAnswers) {
  int output[2];
  ASSERT_EQ(pipe(output), 0);
  const int status = Confined([&] {
    std::vector<int> numbers(1 << 20, 7);  // memory of its own, a page at a time
    long sum = 0;
    for (int number : numbers) sum += number;
    const std::string answer = "verified " + std::to_string(sum) + "\n";
    return write(output[1], answer.data(), answer.size()) == ssize_t(answer.size()) ? 0 : 1;
  });
  close(output[1]);
  char answer[64] = {};
  const ssize_t got = read(output[0], answer, sizeof answer - 1);
  close(output[0]);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(std::string(answer, std::size_t(std::max<ssize_t>(got, 0))), "verified 7340032\n");
}
#endif

TEST(Sandbox, ItCanReachNothingOutsideItself) {
  TempFolder folder;
  const std::string kept = (folder / "kept").string();
  folder.Write("kept", {1, 2, 3});
  struct Case {
    const char* what;
    std::function<int()> action;
  };
  const std::vector<Case> cases = {
      {"open a file", [&] { return open(kept.c_str(), O_RDONLY); }},
      {"make a file", [&] { return open((kept + "2").c_str(), O_CREAT | O_WRONLY, 0644); }},
      {"remove a file", [&] { return unlink(kept.c_str()); }},
      {"rename a file", [&] { return rename(kept.c_str(), (kept + "3").c_str()); }},
      {"open a socket", [] { return socket(AF_INET, SOCK_STREAM, 0); }},
      {"start a program", [] { return execl("/bin/true", "true", nullptr); }},
      {"fork", [] { return int(fork()); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(KilledBySystemCall(Confined(c.action))) << c.what;
  }
  EXPECT_EQ(folder.Read("kept"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(kept + "2"));
}

}  // namespace

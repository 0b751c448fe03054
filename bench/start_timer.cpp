/*
 * Spawns a program on a new pseudo-terminal and times it until a given number of output bytes has
 * arrived. The clock starts just before the spawn and stops once the reading loop has its count,
 * so the quit keystrokes and the wait for the exit stay outside the figure. Failures end in fail,
 * which does not return, so a time comes back only for a run that also exited with 0.
 */
#include "start_timer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "bench_util.hpp"
#include "support/pty.hpp"
#include "support/status.hpp"

extern char** environ;

namespace benchstart {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  benchutil::fail("start-up of " + what);
}

}  // namespace

pid_t spawn_on(const std::vector<std::string>& command, int master) {
  const std::string& path = command.front();
  const char* slave = ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  // Spawn attributes take effect before the file actions, so this open happens in the new session;
  // without O_NOCTTY it can make the terminal the controlling one.
  posix_spawn_file_actions_addopen(&actions, 0, slave, O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&actions, 0, 1);
  posix_spawn_file_actions_adddup2(&actions, 0, 2);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  const std::vector<char*> argv = benchutil::argv_of(command);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (error != 0 || slave == nullptr) fail(path);
  return pid;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("writing to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

namespace {

// Reads until `screen_bytes` have come, answering each cursor question at once.
void read_screen(int master, std::size_t screen_bytes, const std::string& path) {
  constexpr std::string_view kQuestion = "\x1b[6n";
  std::string seen;
  char buffer[4096];
  while (seen.size() < screen_bytes) {
    pollfd fd{master, POLLIN, 0};
    // The 10 seconds bound one wait for more output and start afresh at the next, so they do not
    // limit the whole screen.
    if (poll(&fd, 1, 10000) != 1) fail(path + ": no complete first screen");
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) fail(path + ": its terminal closed before the first screen");
    // Only a question that ends in the new bytes is new.
    const std::size_t old = seen.size();
    // A question may be split between reads: with 10 old bytes the search starts at 7, so three
    // old bytes can join new ones, too few to match an answered question again.
    const std::size_t from = old < kQuestion.size() ? 0 : old - (kQuestion.size() - 1);
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(kQuestion, from) != std::string::npos) write_all(master, "\x1b[1;1R");
  }
}

}  // namespace

double time_to_screen(const std::vector<std::string>& command, std::size_t screen_bytes) {
  const std::string& path = command.front();
  const auto pty = testsupport::open_pty(80, 25);
  if (!pty) fail("openpty");
  const auto start = Clock::now();
  const pid_t pid = spawn_on(command, pty->master);
  // With the bench's own slave closed, a program that dies early makes the read fail at once
  // instead of running into the timeout.
  close(pty->slave);
  read_screen(pty->master, screen_bytes, path);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  write_all(pty->master, "0\r");
  const auto status = benchutil::wait_for(pid);
  if (!status) fail(path + ": waitpid");
  close(pty->master);
  if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    fail(path + " ended " + testsupport::describe_status(*status));
  }
  return ms;
}

}  // namespace benchstart

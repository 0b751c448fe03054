// The console's own descriptors and the names of one terminal, each case in a child
// process: it closes standard descriptors and takes a controlling terminal of its own.
#include "console/descriptors.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console/short_names.hpp"
#include "support/pty.hpp"

namespace {

// Runs `check` in a child; its result is the child's exit status, 0 for success.
template <typename Check>
int in_child(Check check) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

using testsupport::PtyEnds;

// An empty pair when there is no pseudo-terminal to be had.
PtyEnds new_pty() {
  return testsupport::open_pty().value_or(PtyEnds{});
}

TEST(AboveStandard, MovesOnlyWhatTookAStandardNumber) {
  for (int closed = 0; closed <= 2; ++closed) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    EXPECT_EQ(in_child([closed] {
                close(closed);
                int ends[2];
                if (pipe(ends) != 0 || ends[0] != closed) return 1;
                const int moved = con::above_standard(ends[0]);
                if (moved < 3) return 2;
                if (fcntl(closed, F_GETFD) != -1) return 3;  // the low one is closed again
                if (!(fcntl(moved, F_GETFD) & FD_CLOEXEC)) return 4;
                return con::above_standard(ends[1]) == ends[1] ? 0 : 5;
              }),
              0);
  }
  EXPECT_EQ(con::above_standard(-1), -1);
}

TEST(SameTerminal, OneDeviceUnderAnyOfItsNames) {
  EXPECT_EQ(in_child([] {
              const PtyEnds pty = new_pty();
              if (pty.slave < 0) return 1;
              if (setsid() < 0 || ioctl(pty.slave, TIOCSCTTY, 0) != 0) return 2;
              const int tty = open("/dev/tty", O_RDWR);
              const int again = open(ptsname(pty.master), O_RDWR);
              if (tty < 0 || again < 0) return 3;
              if (!con::same_terminal(pty.slave, again)) return 4;
              if (!con::same_terminal(tty, pty.slave) || !con::same_terminal(pty.slave, tty)) {
                return 5;
              }
              // The master tells the slave's session, and still is the other side.
              if (con::same_terminal(tty, pty.master)) return 6;
              if (con::same_terminal(pty.slave, pty.master)) return 7;
              return 0;
            }),
            0);
}

TEST(SameTerminal, TwoTerminalsNeitherOurs) {
  const PtyEnds one = new_pty();
  const PtyEnds two = new_pty();
  ASSERT_GE(one.slave, 0);
  ASSERT_GE(two.slave, 0);
  EXPECT_FALSE(con::same_terminal(one.slave, two.slave));
  EXPECT_FALSE(con::same_terminal(one.master, one.slave));
  for (const int fd : {one.master, one.slave, two.master, two.slave}) close(fd);
}

}  // namespace

// termdemo started as a shell starts it with redirections: a standard descriptor closed,
// or one side named /dev/tty. The shell's redirections are applied, then it runs the
// program in its place, on the pseudo-terminal that is the session's controlling one.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

std::vector<std::string> under_shell(const std::string& redirections) {
  return {"/bin/sh", "-c", "exec \"$0\" " + redirections, TERMDEMO_PATH};
}

// What descriptor `fd` of the program names, as /proc shows it; empty when it is closed.
std::string descriptor_target(pid_t pid, int fd) {
  const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  char target[256];
  const ssize_t n = readlink(link.c_str(), target, sizeof target);
  if (n < 0) return errno == ENOENT ? "" : "unreadable";
  return std::string(target, static_cast<std::size_t>(n));
}

TEST(ShellDescriptors, ClosedInputIsTheEndOfInputAfterOneMenu) {
  PtySession pty(under_shell("0<&-"));
  expect_exit(pty, "exit status 0");
  EXPECT_EQ(menus_drawn(pty), 1u) << pty.screen_dump();
  EXPECT_TRUE(settings_as_before(pty));
}

// Nothing can be written, so nothing was done: runtime error 101, and the report goes to
// standard error since standard output takes none of it.
TEST(ShellDescriptors, ClosedOutputIsRuntimeError101ReportedOnStandardError) {
  PtySession pty(under_shell(">&-"));
  expect_exit(pty, "exit status 101");
  EXPECT_NE(pty.output().find("Runtime error 101 at $"), std::string::npos)
      << escaped(pty.output());
  EXPECT_EQ(menus_drawn(pty), 0u);
  EXPECT_TRUE(settings_as_before(pty));
}

// The program never writes there, so it runs as usual; what it opens for itself must not
// take the free number, where a later library message would land in it.
TEST(ShellDescriptors, ClosedErrorOutputStaysClosed) {
  PtySession pty(under_shell("2>&-"));
  ASSERT_TRUE(wait_for_menu(pty));
  EXPECT_EQ(descriptor_target(pty.pid(), 2), "");
  EXPECT_EQ(descriptor_target(pty.pid(), 0), descriptor_target(pty.pid(), 1));
  pty.send("ab");
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "ab"; }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

struct TtyCase {
  const char* name;
  const char* redirections;
};

void PrintTo(const TtyCase& c, std::ostream* out) {
  *out << c.name;
}

class ControllingTerminalByName : public testing::TestWithParam<TtyCase> {};

// Keys typed before start-up are in the terminal's input when the answer is read: they
// are kept only when the answer is read from standard input.
TEST_P(ControllingTerminalByName, EchoesEditsAndKeepsTypedAheadKeys) {
  PtyOptions options;
  options.typed_before_start = "ab";
  PtySession pty(under_shell(GetParam().redirections), options);
  ASSERT_TRUE(pty.wait_for("the menu with the typed-ahead keys echoed", [&] {
    return menus_drawn(pty) == 1 && pty.row_text(kPromptRow) == "ab" &&
           pty.cursor() == Position{3, kPromptRow};
  }));
  pty.send("c");
  ASSERT_TRUE(pty.wait_for("c echoed", [&] { return pty.row_text(kPromptRow) == "abc"; }));
  pty.send("\x7f");
  ASSERT_TRUE(pty.wait_for("c erased", [&] {
    return pty.row_text(kPromptRow) == "ab" && pty.cursor() == Position{3, kPromptRow};
  }));
  EXPECT_TRUE(is_raw(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(ShellDescriptors, ControllingTerminalByName,
                         testing::Values(TtyCase{"InputFromDevTty", "</dev/tty"},
                                         TtyCase{"OutputToDevTty", ">/dev/tty"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

// Signals from outside end the program by that signal, with the terminal settings put back.
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <tuple>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::wait_for_menu;

enum class Waiting { AtTheMenu, InReadKey };

testing::AssertionResult reach(PtySession& pty, Waiting where) {
  auto menu = wait_for_menu(pty);
  if (!menu || where == Waiting::AtTheMenu) return menu;
  pty.send("9\r");
  return pty.wait_for("Press key", [&] { return pty.row_text(12) == "Press key"; });
}

class Signal : public testing::TestWithParam<std::tuple<int, Waiting>> {};

TEST_P(Signal, PutsTheSettingsBackAndEndsByTheSignal) {
  auto [sig, where] = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(reach(pty, where));
  // Raw mode differs from the settings before, so a missing restore shows.
  ASSERT_TRUE(is_raw(pty.settings_now()));
  ASSERT_FALSE(is_raw(pty.settings_before()));
  pty.kill(sig);
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  ASSERT_TRUE(WIFSIGNALED(status)) << describe_status(status);
  EXPECT_EQ(WTERMSIG(status), sig) << describe_status(status);
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()))
      << "before: " << describe_settings(pty.settings_before())
      << "\nafter:  " << describe_settings(pty.settings_now());
}

INSTANTIATE_TEST_SUITE_P(FromOutside, Signal,
                         testing::Combine(testing::Values(SIGINT, SIGQUIT, SIGTERM, SIGHUP),
                                          testing::Values(Waiting::AtTheMenu, Waiting::InReadKey)),
                         [](const auto& info) {
                           std::string name = sigabbrev_np(std::get<0>(info.param));
                           return name + (std::get<1>(info.param) == Waiting::AtTheMenu
                                              ? "AtTheMenu"
                                              : "InReadKey");
                         });

// The session leader gets the hang-up when the terminal goes away.
TEST(FromOutside, ClosingTheTerminalEndsTheLeaderByHangUp) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.close_master();
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  ASSERT_TRUE(WIFSIGNALED(status)) << describe_status(status);
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

// Under a leader no signal comes: the failing reads count as the end of input, which ends
// the program normally instead of spinning.
TEST(FromOutside, ClosingTheTerminalUnderALeaderEndsLikeTheEndOfInput) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.close_master();
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), "exit status 0");
}

TEST(FromOutside, StoppedAndContinuedItGoesOnInRawMode) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("running again", [&] { return pty.process_state() != 'T'; }));
  pty.pump(milliseconds(50));
  EXPECT_TRUE(is_raw(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("0\r");
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), "exit status 0");
  EXPECT_EQ(pty.row_text(11), "0");
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()));
}

}  // namespace
}  // namespace termtest

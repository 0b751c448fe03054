// A runtime error on a terminal: the settings go back before the report is written, the
// held output comes first, and the exit status is the error number.
#include <sys/wait.h>

#include "pty_harness.hpp"

namespace termtest {
namespace {

struct FaultCase {
  const char* action;
  const char* argument;
  int status;
};

class RuntimeErrorOnTerminal : public testing::TestWithParam<FaultCase> {};

TEST_P(RuntimeErrorOnTerminal, PutsTheSettingsBackThenReports) {
  const FaultCase& c = GetParam();
  std::vector<std::string> command = {RUNTIME_PROBE_PATH, c.action};
  if (*c.argument) command.emplace_back(c.argument);
  PtySession pty(command);
  expect_exit(pty, testsupport::exit_status(c.status));
  EXPECT_TRUE(same_settings(pty.settings_now(), pty.settings_before()))
      << describe_settings(pty.settings_now());
  const std::string first_line = "Runtime error " + std::to_string(c.status) + " at $";
  // With output processing back on, the report's line feeds arrive as CR LF.
  EXPECT_NE(pty.output().find(first_line), std::string::npos) << escaped(pty.output());
  EXPECT_NE(pty.output().find("\r\n  $"), std::string::npos) << escaped(pty.output());
}

INSTANTIATE_TEST_SUITE_P(Probe, RuntimeErrorOnTerminal,
                         testing::Values(FaultCase{"io-error", "106", 106},
                                         FaultCase{"segv", "", 216}, FaultCase{"fpe", "", 207},
                                         FaultCase{"ill", "", 216}, FaultCase{"bus", "", 214},
                                         FaultCase{"stack-overflow", "", 216}),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           std::string name = info.param.action;
                           for (char& ch : name) {
                             if (ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST(RuntimeErrorOnTerminal, HeldOutputIsShownBeforeTheReport) {
  PtySession pty({RUNTIME_PROBE_PATH, "write-then-error"});
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  const std::size_t held = pty.output().find("held line");
  const std::size_t report = pty.output().find("Runtime error 106 at $");
  ASSERT_NE(held, std::string::npos) << escaped(pty.output());
  ASSERT_NE(report, std::string::npos) << escaped(pty.output());
  EXPECT_LT(held, report);
}

// The held output goes out once, before the report, which starts on the row after it.
TEST(RuntimeErrorOnTerminal, HeldOutputGoesOutOnceBeforeAFaultReport) {
  PtySession pty({RUNTIME_PROBE_PATH, "write-then-segv"});
  expect_exit(pty, "exit status 216");
  EXPECT_EQ(count_of(pty.output(), "held line"), 1u) << escaped(pty.output());
  int row = 1;
  while (row < pty.rows() && pty.row_text(row) != "held line") ++row;
  ASSERT_EQ(pty.row_text(row), "held line") << pty.screen_dump();
  EXPECT_EQ(pty.row_text(row + 1).rfind("Runtime error 216 at $", 0), 0u) << pty.screen_dump();
}

}  // namespace
}  // namespace termtest

// Option 8 on a terminal: the numbers typed with echo on one line or several, the result
// row, the wait for one more line, and a bad number ending the program with error 106.
#include <sys/wait.h>

#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::menus_drawn;

constexpr int kNumbersRow = kFirstOutputRow;  // "Please enter three numbers:"

struct TypedCase {
  const char* name;
  std::string keys;
  // The echo, row by row from the one under the prompt; the result row follows it.
  std::vector<std::string> echo;
  std::string result;
};

void PrintTo(const TypedCase& c, std::ostream* out) {
  *out << c.name << " " << escaped(c.keys);
}

class Average : public testing::TestWithParam<TypedCase> {};

TEST_P(Average, ShowsTheResultThenWaitsForOneMoreLine) {
  const TypedCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(termdemo::start_option(pty, "8", "Please enter three numbers:"));
  pty.send(c.keys);
  const int result_row = kNumbersRow + 1 + static_cast<int>(c.echo.size());
  ASSERT_TRUE(pty.wait_for("the result row", [&] {
    return pty.row_text(result_row) == "Their average is " + c.result &&
           pty.cursor() == Position{1, result_row + 1};
  })) << pty.screen_dump();
  for (std::size_t i = 0; i < c.echo.size(); ++i) {
    EXPECT_EQ(pty.row_text(kNumbersRow + 1 + static_cast<int>(i)), c.echo[i]) << "echo row " << i;
  }
  EXPECT_EQ(count_of(pty.output(), "Please enter"), 1u);

  // Whatever the last line holds is thrown away; only its Enter brings the menu back.
  termdemo::expect_line_discarded_then_menu(pty, result_row + 1, "", "4 x");
}

INSTANTIATE_TEST_SUITE_P(
    Option8, Average,
    testing::Values(
        TypedCase{"OneLine", "1 2 3\r", {"1 2 3"}, " 2.00000000000000E+000"},
        TypedCase{"SeparateLines", "1\r1\r2\r", {"1", "1", "2"}, " 1.33333333333333E+000"},
        TypedCase{"MoreThanThree", "1 2 3 4 5\r", {"1 2 3 4 5"}, " 2.00000000000000E+000"},
        TypedCase{"EmptyLinesAndTab",
                  "\r \r\t-5 0\r0\r",
                  {"", "", "        -5 0", "0"},
                  "-1.66666666666667E+000"},
        // Ctrl+D and Ctrl+Z are separators; each takes a column, where its echo shows '?'.
        TypedCase{"ControlCharacters",
                  {'\x04', '2', '\x1a', '0', '\x04', '0', '\r'},
                  {"?2?0?0"},
                  " 6.66666666666667E-001"},
        TypedCase{"ErasedDigit", "100 29\b00 301\r", {"100 200 301"}, " 2.00333333333333E+002"},
        TypedCase{"LargestSum", "2147483647 1 0\r", {"2147483647 1 0"}, " 7.15827882666667E+008"}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::string keys;  // the echo row is the same without the Enter
};

void PrintTo(const BadCase& c, std::ostream* out) {
  *out << c.name << " " << escaped(c.keys);
}

class BadNumber : public testing::TestWithParam<BadCase> {};

// Ends at the read that meets it: nothing more is typed, no result is written.
TEST_P(BadNumber, EndsWithRuntimeError106AndTheSettingsBack) {
  const BadCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(termdemo::start_option(pty, "8", "Please enter three numbers:"));
  pty.send(c.keys + "\r");
  expect_exit(pty, testsupport::exit_status(106));
  EXPECT_TRUE(same_settings(pty.settings_now(), pty.settings_before()))
      << describe_settings(pty.settings_now());
  EXPECT_EQ(pty.row_text(kNumbersRow + 1), c.keys);
  EXPECT_EQ(pty.row_text(kNumbersRow + 2).rfind("Runtime error 106 at $", 0), 0u)
      << pty.screen_dump();
  EXPECT_EQ(pty.output().find("Their average"), std::string::npos);
  EXPECT_EQ(menus_drawn(pty), 1u);
}

INSTANTIATE_TEST_SUITE_P(Option8, BadNumber,
                         testing::Values(BadCase{"FirstNumber", "12abc"},
                                         BadCase{"SecondNumber", "1 -2147483649"},
                                         BadCase{"ThirdNumber", "1 2 0x"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

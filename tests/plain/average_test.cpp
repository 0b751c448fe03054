// Option 8 with standard input and output that are no terminal: the exact bytes of the
// worked examples, the end of input in the middle of the numbers, and error 106.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "child_process.hpp"
#include "support/menu_text.hpp"

namespace plaintest {
namespace {

using expected::menu;

const std::string kPrompt = "Please enter three numbers:\n";
const std::string kReport = "Runtime error 106 at $";

struct Example {
  std::string_view typed;
  std::string_view average;  // the 22 characters
};

// The worked examples, each as typed on one line.
constexpr Example kExamples[] = {
    {"1 2 3", " 2.00000000000000E+000"},
    {"1 1 2", " 1.33333333333333E+000"},
    {"-5 0 0", "-1.66666666666667E+000"},
    {"0 0 0", " 0.00000000000000E+000"},
    {"1 0 0", " 3.33333333333333E-001"},
    {"2 0 0", " 6.66666666666667E-001"},
    {"-1 -1 0", "-6.66666666666667E-001"},
    {"10 20 31", " 2.03333333333333E+001"},
    {"100 200 301", " 2.00333333333333E+002"},
    {"2147483647 1 0", " 7.15827882666667E+008"},
    {"2147483647 2147483647 2147483647", " 2.14748364700000E+009"},
    {"-2147483648 -2147483648 -2147483648", "-2.14748364800000E+009"},
    {"$10 %11 &7", " 8.66666666666667E+000"},
    {"0x1F x1 -X2", " 1.00000000000000E+001"},
    {"$FFFFFFFF 0 0", "-3.33333333333333E-001"},
};

std::string result_line(std::string_view average) {
  return "Their average is " + std::string(average) + "\n";
}

// Each example is option 8, its number line and a final line that may hold anything.
TEST(Option8FromFile, WritesEveryWorkedExampleExactly) {
  std::string input;
  std::string want = menu();
  for (const Example& e : kExamples) {
    input += "8\n" + std::string(e.typed) + "\n12abc anything\n";
    want += kPrompt + result_line(e.average) + menu();
  }
  input += "0\n";
  const Finished run = run_with_file({{TERMDEMO_PATH}, input});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, want);
}

// Empty lines, separate lines and numbers after the third change nothing; the reads take
// no line beyond the third number's.
TEST(Option8FromFile, NumbersOnSeveralLinesOrMoreThanThree) {
  const Finished run =
      run_with_file({{TERMDEMO_PATH}, "8\n\n  1\r\n\t1\r\n\r\n2\r\nfinal\r\n8\n1 2 3 4 5\n\n0\n"});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, menu() + kPrompt + result_line(" 1.33333333333333E+000") + menu() + kPrompt +
                         result_line(" 2.00000000000000E+000") + menu());
}

// The third number is 0 and neither discard waits; the menu then meets the end of input.
TEST(Option8FromFile, InputEndingAfterTwoNumbers) {
  for (const std::string_view input : {"8\n1 2\n", "8\n1\n2", "8\n1 2 \n\n"}) {
    const Finished run = run_with_file({{TERMDEMO_PATH}, std::string(input)});
    EXPECT_EQ(describe_status(run.status), exit_status(0)) << input;
    EXPECT_EQ(run.out, menu() + kPrompt + result_line(" 1.00000000000000E+000") + menu()) << input;
  }
}

TEST(Option8FromFile, ABadNumberEndsWithRuntimeError106) {
  const Finished run = run_with_file({{TERMDEMO_PATH}, "8\n1 2 1.5\n\n0\n"});
  EXPECT_EQ(describe_status(run.status), exit_status(106));
  EXPECT_EQ(run.out.substr(0, menu().size() + kPrompt.size() + kReport.size()),
            menu() + kPrompt + kReport);
  EXPECT_EQ(run.out.find("Their average"), std::string::npos);
}

// The report comes while the pipe is still open: the numbers after the bad one are never
// waited for.
TEST(Option8FromPipe, ErrorEndsAtTheReadThatMeetsIt) {
  PipedChild child({TERMDEMO_PATH});
  const std::string want = menu() + kPrompt + kReport;
  child.send("8\n");
  ASSERT_TRUE(child.wait_for_size(menu().size() + kPrompt.size()));
  child.send("$-10\n");
  ASSERT_TRUE(child.wait_for_size(want.size())) << child.output();
  EXPECT_EQ(child.output().substr(0, want.size()), want);
  const Finished run = child.finish();
  EXPECT_EQ(describe_status(run.status), exit_status(106));
}

}  // namespace
}  // namespace plaintest

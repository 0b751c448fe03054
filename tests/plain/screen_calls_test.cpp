// The screen calls of a library program on output that is no terminal: whether Window and
// GotoXY were accepted, at each edge of the screen and of the window and after the
// console's end, and what the row edits and the cursor's visibility write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace plaintest {
namespace {

struct Call {
  std::vector<std::string> args;
  const char* reported;  // accepted or not, then WhereX,WhereY
};

// In turn, on the 80 by 25 screen of output that is no terminal: each call starts from
// what the ones before it left.
const Call kCalls[] = {
    {{"G", "80", "25"}, "1 80,25"},
    {{"G", "81", "1"}, "0 80,25"},
    {{"G", "0", "1"}, "0 80,25"},
    {{"G", "1", "0"}, "0 80,25"},
    {{"W", "0", "1", "80", "25"}, "0 80,25"},
    {{"W", "1", "0", "80", "25"}, "0 80,25"},
    {{"W", "1", "1", "81", "25"}, "0 80,25"},
    {{"W", "1", "1", "80", "26"}, "0 80,25"},
    {{"W", "10", "5", "9", "5"}, "0 80,25"},
    {{"W", "10", "6", "20", "5"}, "0 80,25"},
    {{"W", "80", "25", "80", "25"}, "1 1,1"},
    {{"G", "2", "1"}, "0 1,1"},
    {{"G", "1", "1"}, "1 1,1"},
    {{"W", "30", "10", "50", "20"}, "1 1,1"},
    {{"G", "21", "11"}, "1 21,11"},
    {{"G", "22", "11"}, "0 21,11"},
    {{"G", "21", "12"}, "0 21,11"},
    {{"G", "255", "255"}, "0 21,11"},
    {{"W", "1", "1", "80", "25"}, "1 1,1"},
};

TEST(Placement, EachCallSaysWhetherItWasAccepted) {
  std::vector<std::string> argv = {RUNTIME_PROBE_PATH, "placement"};
  std::string want;
  for (const Call& call : kCalls) {
    argv.insert(argv.end(), call.args.begin(), call.args.end());
    want += std::string(call.reported) + "\n";
  }
  // Once the console has ended, both are ignored.
  want += "after the end: 0 0\n";
  const Finished run = run_with_file({argv, ""});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, want);
}

// The blanks of the erased row end, nothing for the inserted line or the cursor.
TEST(RowEdits, OnlyTheErasedBlanksAreWritten) {
  const Finished run = run_with_file({{RUNTIME_PROBE_PATH, "row-edits"}, ""});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, "abcdef" + std::string(78, ' ') + "x");
}

}  // namespace
}  // namespace plaintest

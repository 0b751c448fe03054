// Options 1 to 7 with input from a file and output that is no terminal: text and line
// feeds only, from the same screen bookkeeping. Nothing is echoed, so each routine
// starts on the prompt's row; ReadKey finds the end of the input and returns at once.
#include <gtest/gtest.h>

#include <string>

#include "child_process.hpp"
#include "support/menu_text.hpp"

namespace plaintest {
namespace {

using expected::menu;

struct DemoCase {
  const char* name;
  std::string input;
  std::string between;  // written between the first menu and the next
};

void PrintTo(const DemoCase& c, std::ostream* out) {
  *out << c.name;
}

std::string blank_rows(int rows, int width) {
  std::string out;
  for (int i = 0; i < rows; ++i) {
    if (i != 0) out += '\n';
    out += std::string(static_cast<std::size_t>(width), ' ');
  }
  return out;
}

const DemoCase kCases[] = {
    // The deletion and the cursor moves write nothing.
    {"LineDelete", "1\n0\n",
     "\nLine 1\nLine 2\nLine 2\nLine 3\n\n"
     "Oops, Line 2 is listed twice, let's delete the line at the cursor postion\n"},
    {"GotoXY", "2\n0\n", "10,1070,20"},
    {"WhereXY", "6\n0\n", "Cursor postion: X=1 Y=" + std::to_string(expected::kPromptRow) + "\n"},
    // Wrapping at the window's right column is a line feed; clearing the small window
    // writes its blank rows; clearing the whole screen writes nothing.
    {"Window", "7\n0\n",
     "Creating a window from 30,10 to 50,20\n"
     "We are now writing in\n this small window we\n just created, we can\n"
     "'t get outside it whe\nn writing long lines \nlike this one\n"
     "Press any key to clea\nr the window" +
         blank_rows(11, 21) +
         "The window is cleared\n, press any key to re\nstore to fullscreen"
         "Back in Full Screen\n"},
    // Colours send nothing.
    {"Colours", "4\n0\n",
     "This is written in with the default background color\n"
     "This is written in with a Green background\n"
     "This is written in with a Brown background\n"
     "Back with a black background\n"},
};

class ScreenDemo : public testing::TestWithParam<DemoCase> {};

TEST_P(ScreenDemo, WritesTextAndLineFeedsOnly) {
  const DemoCase& c = GetParam();
  const Finished run = run_with_file({{TERMDEMO_PATH}, c.input, OutputTo::kFile});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, menu() + c.between + menu());
}

INSTANTIATE_TEST_SUITE_P(Plain, ScreenDemo, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plaintest

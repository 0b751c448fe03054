// Options 3, 4 and 5 on a terminal: the colours of every line for each attribute a
// choice can be entered with, and the menu drawn in the attribute left in force.
#include <cstdint>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::before_clear;
using termdemo::choose;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

// The text in its attribute, and the rest of the row as the last clearing left it.
void expect_row(const VtScreen& screen, int row, const std::string& text, std::uint8_t attr) {
  SCOPED_TRACE("row " + std::to_string(row) + " \"" + text + "\"");
  EXPECT_EQ(screen.row_text(row), text);
  // The first wrong cell ends the check of this row, background included; the caller still goes on
  // to the next row.
  for (int col = 1; col <= static_cast<int>(text.size()); ++col) {
    ASSERT_TRUE(
        same(screen.cell(col, row), shown_as(text[static_cast<std::size_t>(col - 1)], attr)))
        << "column " << col;
  }
  const Cell after = screen.cell(static_cast<int>(text.size()) + 1, row);
  EXPECT_EQ(after.bg, kDefaultColour) << "the background stands behind the text only";
}

struct Line {
  const char* text;
  // Foreground plus 16 times the background: 47 is 15 + 2 * 16, white on green, and 111 is 15 + 6
  // * 16, white on brown. An int, because colour_lines fills it in braces from an int, which a
  // byte member would reject as narrowing.
  int attr;
};

struct ColourCase {
  const char* name;
  const char* before;  // choice run first, to enter with its attribute
  const char* choice;
  int first_row;
  std::vector<Line> lines;
  int left;  // the attribute left in force
};

void PrintTo(const ColourCase& c, std::ostream* out) {
  *out << c.name;
}

const char* const kLow = "This is written with LowVideo";
const char* const kHigh = "This is written with HighVideo";
const char* const kNorm = "This is written with NormVideo";
const std::vector<Line> kBackground = {{"This is written in with the default background color", 15},
                                       {"This is written in with a Green background", 47},
                                       {"This is written in with a Brown background", 111},
                                       {"Back with a black background", 15}};
// Only the first line shows the attribute the option is entered with; the background list above
// has no such line and serves all its cases unchanged.
std::vector<Line> colour_lines(int entering) {
  return {{"This is written in the default color", entering},
          {"This is written in Red", 4},
          {"This is written in White", 15},
          {"This is written in Light Blue", 9}};
}

// The number in a name is the attribute on entry: 7 at the start, 15 after option 4, 9 after
// option 5. LowVideo takes 8 off and HighVideo puts it on, so 9 gives 1 and then 9; NormVideo
// gives 7 whatever came before.
const ColourCase kCases[] = {
    {"Video7", "", "3", kFirstOutputRow, {{kLow, 7}, {kHigh, 15}, {kNorm, 7}}, 7},
    {"Video15", "4", "3", kFirstOutputRow, {{kLow, 7}, {kHigh, 15}, {kNorm, 7}}, 7},
    {"Video9", "5", "3", kFirstOutputRow, {{kLow, 1}, {kHigh, 9}, {kNorm, 7}}, 7},
    {"Background7", "", "4", kFirstOutputRow, kBackground, 15},
    {"Background15", "4", "4", kFirstOutputRow, kBackground, 15},
    {"Background9", "5", "4", kFirstOutputRow, kBackground, 15},
    {"TextColor7", "", "5", kFirstOutputRow + 1, colour_lines(7), 9},
    {"TextColor15", "4", "5", kFirstOutputRow + 1, colour_lines(15), 9},
    {"TextColor9", "5", "5", kFirstOutputRow + 1, colour_lines(9), 9},
};

class Colours : public testing::TestWithParam<ColourCase> {};

TEST_P(Colours, EachLineInItsAttributeThenTheMenuInTheOneLeft) {
  const ColourCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  // Menus expected so far: each later wait asks for one more, so the test ends at 2, or at 3 when
  // another choice is run first.
  std::size_t passes = 1;
  if (*c.before != '\0') {
    choose(pty, c.before);
    ASSERT_TRUE(wait_for_menu(pty, ++passes));
  }
  const std::size_t mark = choose(pty, c.choice);
  // The returning menu clears the screen, so the option's lines are checked as they stood before
  // that, not on the live screen.
  const auto shown = before_clear(pty, mark);
  // Option 5 starts its text one row lower, and the row it skips must be blank.
  if (c.first_row == kFirstOutputRow + 1) {
    EXPECT_EQ(shown->row_text(kFirstOutputRow), "");
  }
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    expect_row(*shown, c.first_row + static_cast<int>(i), c.lines[i].text,
               static_cast<std::uint8_t>(c.lines[i].attr));
  }
  ASSERT_TRUE(wait_for_menu(pty, ++passes));
  for (int row = 1; row <= termdemo::kMenuRows; ++row) {
    expect_row(pty.screen(), row, std::string(termdemo::kMenu[static_cast<std::size_t>(row - 1)]),
               static_cast<std::uint8_t>(c.left));
  }
  // The next choice is echoed in it too.
  pty.send("x");
  // No Enter was sent, so the choice stays unfinished and no further menu upsets the count below.
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "x"; }));
  EXPECT_TRUE(same(pty.cell(1, kPromptRow), shown_as('x', static_cast<std::uint8_t>(c.left))));
  EXPECT_EQ(menus_drawn(pty), passes);
}

// Googletest makes test names from these, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Demos, Colours, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

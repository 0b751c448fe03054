// Options 1, 2 and 6 on a terminal: the row deleted at the cursor, text placed at
// positions, the cursor position reported.
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::before_clear;
using termdemo::choose;
using termdemo::kMenu;
using termdemo::menu_lines;
using termdemo::wait_for_menu;
using termdemo::wrapped;

const std::string kOops =
    "Oops, Line 2 is listed twice, let's delete the line at the cursor postion";

// The whole screen: rows past `rows` are empty.
testing::AssertionResult screen_is(const VtScreen& screen, std::vector<std::string> rows) {
  rows.resize(static_cast<std::size_t>(screen.rows()));
  return rows_are(screen, 1, rows);
}

std::vector<std::string> with_menu(std::vector<std::string> below) {
  std::vector<std::string> rows = menu_lines();
  rows.insert(rows.end(), below.begin(), below.end());
  return rows;
}

TEST(LineDelete, RowThreeGoesAfterTheKey) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  const std::size_t mark = choose(pty, "1");
  const auto awaiting = with_menu({"1", "", "Line 1", "Line 2", "Line 2", "Line 3", "", kOops});
  ASSERT_TRUE(pty.wait_for("the key awaited on row 3", [&] {
    return pty.cursor() == Position{1, 3} && pty.row_text(18) == kOops;
  }));
  EXPECT_TRUE(screen_is(pty.screen(), awaiting));

  pty.send("k");
  const auto after = before_clear(pty, mark);
  std::vector<std::string> rows = {std::string(kMenu[0]), std::string(kMenu[1])};
  rows.insert(rows.end(), kMenu.begin() + 3, kMenu.end());
  for (const char* row : {"1", "", "Line 1", "Line 2", "Line 2", "Line 3", ""}) rows.push_back(row);
  rows.push_back(kOops);
  EXPECT_TRUE(screen_is(*after, rows));
  ASSERT_TRUE(wait_for_menu(pty, 2));
}

// The text at (10,10) overwrites part of whatever row 10 holds; a refused position
// leaves the text where the cursor was. (Where the cursor ends is never shown: the menu
// clears the screen in the same write.)
TEST(GotoXY, PlacesTextAndRefusesPositionsOutsideTheWindow) {
  struct Case {
    int cols, rows;
    std::string row20;
  };
  const std::vector<Case> cases = {
      {80, 25, std::string(69, ' ') + "70,20"},
      // Narrower than 70 columns, or fewer than 20 rows: "70,20" follows "10,10" on row 10.
      {60, 25, ""},
      {80, 19, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
    PtySession pty({TERMDEMO_PATH}, sized(c.cols, c.rows));
    ASSERT_TRUE(pty.wait_for("the first menu", [&] { return termdemo::menus_drawn(pty) == 1; }));
    const std::size_t mark = choose(pty, "2");
    const auto shown = before_clear(pty, mark);
    std::string row10 = wrapped(menu_lines(), static_cast<std::size_t>(c.cols))[9];
    const std::string placed = c.row20.empty() ? "10,1070,20" : "10,10";
    row10.resize(std::max(row10.size(), 9 + placed.size()), ' ');
    row10.replace(9, placed.size(), placed);
    EXPECT_EQ(shown->row_text(10), row10);
    EXPECT_EQ(shown->row_text(20), c.row20);
  }
}

TEST(WhereXY, ReportsWhereTheLineBegins) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  const std::size_t mark = choose(pty, "6");
  const auto shown = before_clear(pty, mark);
  EXPECT_TRUE(screen_is(
      *shown, with_menu({"6", "Cursor postion: X=1 Y=" + std::to_string(kFirstOutputRow)})));
  ASSERT_TRUE(wait_for_menu(pty, 2));
}

}  // namespace
}  // namespace termtest

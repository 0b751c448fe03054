/*
 * Drives a con::Screen through short runs of calls and compares the cells, cursor, window and
 * reported events with expected values worked out here. Two coordinate systems meet: go_to takes
 * columns and rows counted from the window's corner, while cell, cursor_x and cursor_y answer in
 * screen positions, both starting at 1. Many tests first fill the screen with a pattern, then set
 * a window, move the cursor and choose an attribute before the one call they check. The fill has
 * to come before a smaller window, since it addresses the whole screen through go_to. Where events
 * matter, the log is attached after the setup writes, so these leave no entries in it.
 */
#include "console/screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_names.hpp"

namespace {

using con::Cell;
using con::Rect;
using con::Screen;

// Logs what the screen reports, so a test can see which change the renderer is told of.
class EventLog : public con::ScreenObserver {
 public:
  void on_put(const Screen&, std::uint8_t x, std::uint8_t y) override {
    events.push_back("put " + std::to_string(x) + "," + std::to_string(y));
    ++puts;
  }
  void on_next_row(const Screen&) override { events.push_back("next"); }
  void on_scroll(const Screen&) override { events.push_back("scroll"); }
  void on_clear(const Screen&) override { events.push_back("clear"); }
  void on_delete_line(const Screen&, std::uint8_t row) override {
    events.push_back("delete " + std::to_string(row));
  }
  // Reads the cursor from the screen during the callback, so the logged text also shows where the
  // cursor stood when the observer was told.
  void on_clear_to_end_of_line(const Screen& s) override {
    events.push_back("clear to end " + std::to_string(s.cursor_x()) + "," +
                     std::to_string(s.cursor_y()));
  }
  void on_insert_line(const Screen&, std::uint8_t row) override {
    events.push_back("insert " + std::to_string(row));
  }

  std::vector<std::string> events;
  // Counted apart from the event texts, so a test can ask how many cells were written without
  // sorting puts from row moves.
  int puts = 0;
};

// Both ends are included and all positions are screen positions. The counter is an int, so a range
// ending at column 255 would still end, which an 8-bit counter could not do.
std::string row_text(const Screen& s, int y, int from, int to) {
  std::string text;
  for (int x = from; x <= to; ++x) {
    text.push_back(
        static_cast<char>(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)).ch));
  }
  return text;
}

// Every cell different from its neighbours, in character and attribute, so that a
// shifted, lost or blanked cell is seen.
Cell pattern(int x, int y) {
  // Cell (30,10) gets 'a' + 60 % 26, which is 'i', and attribute 1 + 40 = 41. A step right changes
  // the letter by 1 and a step down by 3, both modulo 26. The character is a lowercase letter, so
  // it can't be taken for a blank or act as a control byte, and the attribute stays within 1 to
  // 0x7E.
  return Cell{static_cast<std::uint8_t>('a' + (x + 3 * y) % 26),
              static_cast<std::uint8_t>(1 + (x + y) % 0x7E)};
}

// Needs the window to be the whole screen. Afterwards the bottom-right cell still has its initial
// value, which is why the expectations below use Cell{} for it, and the cursor and current
// attribute are left wherever the last write put them, so callers set their own.
void fill_with_pattern(Screen& s) {
  for (int y = 1; y <= s.height(); ++y) {
    for (int x = 1; x <= s.width(); ++x) {
      // The bottom-right cell would scroll the screen.
      if (x == s.width() && y == s.height()) continue;
      const Cell c = pattern(x, y);
      // Placing the cursor anew for each cell undoes the wrap that follows a write in the last
      // column. A failed assertion here leaves only this helper, not the test that called it.
      ASSERT_TRUE(s.go_to(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
      s.set_attr(c.attr);
      s.write(std::string(1, static_cast<char>(c.ch)));
    }
  }
}

std::string cursor_of(const Screen& s) {
  return std::to_string(s.cursor_x()) + "," + std::to_string(s.cursor_y());
}

// Rectangles are left, top, right, bottom, with both edges included. The small one touches no
// screen edge, so a change that leaks out on any side lands on cells that can be checked.
constexpr Rect kWhole{1, 1, 80, 25};
constexpr Rect kSmall{30, 10, 50, 20};  // 21 by 11

struct WrapCase {
  const char* name;
  Rect window;
  std::string text;
  const char* cursor;  // screen column, row
};

// The wrap happens as soon as the last column is written, not when the next character arrives. So
// 80 characters leave the cursor at 1,2, and a line end after them moves on once more to 1,3. In
// the small window 25 characters put 21 on row 10 and 4 on row 11, leaving the cursor at column 30
// + 4 = 34.
TEST(ScreenWrap, CursorAfterTextInWindow) {
  const std::vector<WrapCase> cases = {
      {"one short of the row", kWhole, std::string(79, 'x'), "80,1"},
      {"exactly fills the row", kWhole, std::string(80, 'x'), "1,2"},
      {"fills the row, then line end", kWhole, std::string(80, 'x') + "\n", "1,3"},
      {"one past the row", kWhole, std::string(81, 'x'), "2,2"},
      {"fills a small window's row", kSmall, std::string(21, 'x'), "30,11"},
      {"fills it, then line end", kSmall, std::string(21, 'x') + "\n", "30,12"},
      {"wraps inside a small window", kSmall, std::string(25, 'x'), "34,11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    ASSERT_TRUE(s.set_window(c.window));
    s.write(c.text);
    EXPECT_EQ(cursor_of(s), c.cursor);
  }
}

TEST(ScreenWrap, FullRowThenLineEndLeavesAnEmptyRow) {
  Screen s(80, 25);
  EventLog log;
  s.set_observer(&log);
  s.write(std::string(80, 'x') + "\nz");
  EXPECT_EQ(row_text(s, 1, 1, 80), std::string(80, 'x'));
  EXPECT_EQ(row_text(s, 2, 1, 80), std::string(80, ' '));
  EXPECT_EQ(row_text(s, 3, 1, 2), "z ");
  // The wrap and the line end are each one move to the next row.
  ASSERT_EQ(log.events.size(), 83u);
  // Entries 0 to 79 are the 80 puts of the first row, so the two row moves are 80 and 81 and the
  // 'z' is 82. The size is asserted first because these lines index into the vector.
  EXPECT_EQ(log.events[79], "put 80,1");
  EXPECT_EQ(log.events[80], "next");
  EXPECT_EQ(log.events[81], "next");
  EXPECT_EQ(log.events[82], "put 1,3");
}

TEST(ScreenWrap, TextWrapsAtSmallWindowRightAndLeavesOutsideAlone) {
  Screen s(80, 25);
  fill_with_pattern(s);
  ASSERT_TRUE(s.set_window(kSmall));
  s.set_attr(0x1E);
  s.write("abcdefghijklmnopqrstuvwxy");  // 25: 21 on row 10, 4 on row 11
  EXPECT_EQ(row_text(s, 10, 30, 50), "abcdefghijklmnopqrstu");
  EXPECT_EQ(row_text(s, 11, 30, 33), "vwxy");
  EXPECT_EQ(s.cell(33, 11).attr, 0x1E);
  // The three neighbours most at risk: right of the wrapped row, left of the row it continued on,
  // and the cell just after the last character, 'y' in column 33.
  EXPECT_EQ(s.cell(51, 10), pattern(51, 10));
  EXPECT_EQ(s.cell(29, 11), pattern(29, 11));
  EXPECT_EQ(s.cell(34, 11), pattern(34, 11));
}

// Both ways of leaving the bottom row have to scroll: a line end, and a character that fills the
// last cell. The event log must end in a scroll, not a plain move to the next row.
TEST(ScreenScroll, WholeScreenLosesTopRowAndBlanksBottomInCurrentAttr) {
  struct Case {
    const char* name;
    std::uint8_t column;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"line end on the bottom row", 1, "\n"},
      {"wrap from the bottom-right cell", 80, "#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    fill_with_pattern(s);
    EventLog log;
    s.set_observer(&log);
    ASSERT_TRUE(s.go_to(c.column, 25));
    s.set_attr(0x4F);
    s.write(c.text);
    EXPECT_EQ(cursor_of(s), "1,25");
    ASSERT_EQ(log.events.back(), "scroll");
    for (int y = 1; y <= 24; ++y) {
      for (int x = 1; x <= 80; ++x) {
        // The order of the choices matters, because the '#' also sits in column 80. Written at
        // 80,25, it is carried up to 80,24 by the scroll. With the line end that corner was not
        // written, so its initial value arrives there instead.
        const Cell want = y == 24 && x == c.column && c.text != "\n" ? Cell{'#', 0x4F}
                          : y == 24 && x == 80                       ? Cell{}
                                                                     : pattern(x, y + 1);
        ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
            << x << "," << y;
      }
    }
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), 25), (Cell{' ', 0x4F})) << x;
    }
  }
}

TEST(ScreenScroll, SmallWindowMovesOnlyItsRectangle) {
  Screen s(80, 25);
  fill_with_pattern(s);
  ASSERT_TRUE(s.set_window(kSmall));
  // Window position 21,11 is screen position 50,20, the window's last cell. The line end therefore
  // has to return to column 30 as well as scroll.
  ASSERT_TRUE(s.go_to(21, 11));
  s.set_attr(0x2E);
  s.write("\n");
  EXPECT_EQ(cursor_of(s), "30,20");
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool inside = x >= 30 && x <= 50 && y >= 10 && y <= 20;
      Cell want = pattern(x, y);
      if (x == 80 && y == 25) want = Cell{};
      // Row 20 is the freed one, blank in the current attribute. Rows 10 to 19 take what stood one
      // row below, so row 19 shows the pattern of row 20.
      if (inside) want = y == 20 ? Cell{' ', 0x2E} : pattern(x, y + 1);
      ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
          << x << "," << y;
    }
  }
}

// Attributes, one hex digit a cell, row by row.
std::vector<std::string> attrs_of(const Screen& s) {
  // Only the low four bits are shown, so the cases that use this keep to attributes below 16. A
  // new screen reads as all 7.
  std::vector<std::string> rows;
  for (int y = 1; y <= s.height(); ++y) {
    std::string row;
    for (int x = 1; x <= s.width(); ++x) {
      row.push_back(
          "0123456789ABCDEF"
              [s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)).attr & 15]);
    }
    rows.push_back(row);
  }
  return rows;
}

// Rows in one attribute keep it for the row alone; each cell still answers with the
// attribute it was written in, whatever writes, moves or clears rows of one and of several.
struct AttrCase {
  const char* name;
  std::function<void(Screen&)> run;
  std::vector<std::string> attrs;
};

// The attribute stays set after the write, so blanks made by a later scroll, clear or line
// deletion come in with it unless the case sets another.
void write_in(Screen& s, std::uint8_t attr, std::string_view text) {
  s.set_attr(attr);
  s.write(text);
}

void expect_attrs(const std::vector<AttrCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(6, 3);
    c.run(s);
    EXPECT_EQ(attrs_of(s), c.attrs);
  }
}

TEST(ScreenAttributes, TextKeepsItsAttributeInRowsOfOneAndOfSeveral) {
  expect_attrs({
      {"part of a row in another",
       [](Screen& s) { write_in(s, 2, "ab"); },
       {"227777", "777777", "777777"}},
      {"a whole row again in one",
       [](Screen& s) {
         // The return brings the cursor back to column 1 without touching the two cells, so the
         // six characters then cover the row exactly. The wrap after them writes nothing, and row
         // 2 stays 7.
         write_in(s, 2, "ab\r");
         write_in(s, 3, "abcdef");
       },
       {"333333", "777777", "777777"}},
      {"a whole-screen scroll",
       [](Screen& s) {
         // Two line ends bring the cursor to the bottom row without scrolling. The third, in 6,
         // pushes out the row holding the 'a' and brings in a row of 6.
         write_in(s, 2, "a\n\n");
         write_in(s, 6, "\n");
       },
       {"777777", "777777", "666666"}},
  });
}

TEST(ScreenAttributes, RowsMovedOrClearedInAWindowKeepTheirCellsAttributes) {
  expect_attrs({
      {"a narrow window's scroll",
       [](Screen& s) {
         // The window covers columns 2 to 4, so "ab" lands on screen columns 2 and 3 of row 2. The
         // scroll lifts only those three columns: row 1 becomes 722777, row 2 takes the 7s from
         // below, and row 3 gets three 5s between cells that keep their 7.
         s.set_window(Rect{2, 1, 4, 3});
         s.go_to(1, 2);
         write_in(s, 2, "ab");
         s.go_to(1, 3);
         write_in(s, 5, "\n");
       },
       {"722777", "777777", "755577"}},
      {"a narrow window's clear",
       [](Screen& s) {
         write_in(s, 2, "abcdef");
         s.set_window(Rect{3, 1, 4, 2});
         s.set_attr(9);
         s.clear_window();
       },
       {"229922", "779977", "777777"}},
      {"a deleted line of a full-width band",
       [](Screen& s) {
         // Before the deletion the rows read 277777, 337777 and 377777. Setting the window homes
         // the cursor to row 1, so that row is the one deleted and the others move up above a row
         // of 4s.
         write_in(s, 2, "a\n");
         write_in(s, 3, "bc\nd");
         s.set_window(Rect{1, 1, 6, 3});
         s.set_attr(4);
         s.delete_line();
       },
       {"337777", "377777", "444444"}},
  });
}

TEST(ScreenControl, CarriageReturnGoesToWindowLeftWithoutErasing) {
  const std::vector<std::pair<Rect, const char*>> cases = {{kWhole, "1,3"}, {kSmall, "30,12"}};
  for (const auto& [window, cursor] : cases) {
    SCOPED_TRACE(cursor);
    Screen s(80, 25);
    ASSERT_TRUE(s.set_window(window));
    ASSERT_TRUE(s.go_to(4, 3));
    s.write("abc\r");
    EXPECT_EQ(cursor_of(s), cursor);
    EXPECT_EQ(row_text(s, window.top + 2, window.left + 3, window.left + 5), "abc");
  }
}

// The 'x' moves the cursor one to the right, hence one backspace more than the case names: the
// first only returns to the 'x'. From column 5 the cursor stands at 6, and three steps back give
// 3. The 'x' must survive, as a backspace moves without erasing.
TEST(ScreenControl, BackspaceStopsAtTheWindowsLeftColumn) {
  struct Case {
    const char* name;
    Rect window;
    std::uint8_t column;  // window column to start from
    int backspaces;
    int screen_x;
  };
  const std::vector<Case> cases = {
      {"screen column 1", kWhole, 1, 1, 1},
      {"screen column 5, twice", kWhole, 5, 2, 3},
      {"window at 30, from its first column", kSmall, 1, 1, 30},
      {"window at 30, from its third column", kSmall, 3, 2, 30},
      {"window at 30, many more than it has", kSmall, 1, 40, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    ASSERT_TRUE(s.set_window(c.window));
    ASSERT_TRUE(s.go_to(c.column, 2));
    s.write("x");
    s.write(std::string(static_cast<std::size_t>(c.backspaces + 1), '\b'));
    EXPECT_EQ(s.cursor_x(), c.screen_x);
    EXPECT_EQ(s.cursor_y(), c.window.top + 1);
    EXPECT_EQ(s.cell(static_cast<std::uint8_t>(c.window.left + c.column - 1), s.cursor_y()).ch,
              'x');
  }
}

// The line editor's erase echo after its text wrapped in a window right of column 1:
// nothing left of the window is blanked and the cursor stays in its first column.
TEST(ScreenControl, EraseEchoAfterAWrapStaysInTheWindow) {
  // The "oo" is written just left of the later window, on the row the text wraps to. Of the 22
  // characters, 21 fill row 10 and one goes to 30,11. The first echo blanks that one; the next two
  // find the cursor already at the left column, so they blank the same cell again and neither
  // climbs back to row 10 nor reaches the "oo".
  Screen s(80, 24);
  ASSERT_TRUE(s.go_to(28, 11));
  s.write("oo");
  ASSERT_TRUE(s.set_window(Rect{30, 10, 50, 20}));
  s.write(std::string(22, 'a'));
  for (int i = 0; i < 3; ++i) s.write("\b \b");
  EXPECT_EQ(s.cursor_x(), 30);
  EXPECT_EQ(s.cursor_y(), 11);
  EXPECT_EQ(row_text(s, 11, 28, 30), "oo ");
  EXPECT_EQ(row_text(s, 10, 30, 50), std::string(21, 'a'));
}

// Stops lie every 8 columns from the window's left edge, so window column c needs 8 - (c - 1) % 8
// blanks. Column 17 of the small window needs 8: five fill screen columns 46 to 50 and three wrap,
// leaving the cursor at 33,11.
TEST(ScreenControl, TabWritesBlanksToNextStopFromWindowLeft) {
  struct Case {
    const char* name;
    Rect window;
    std::uint8_t column;  // window column
    int blanks;
    const char* cursor;  // screen column, row
  };
  const std::vector<Case> cases = {
      {"from column 1", kWhole, 1, 8, "9,1"},
      {"from column 5", kWhole, 5, 4, "9,1"},
      {"from column 8", kWhole, 8, 1, "9,1"},
      {"from column 9", kWhole, 9, 8, "17,1"},
      {"from column 79 of 80: wraps", kWhole, 79, 2, "1,2"},
      {"window at 30, its column 1", kSmall, 1, 8, "38,10"},
      {"window at 30, its column 5", kSmall, 5, 4, "38,10"},
      {"window at 30, its column 17: wraps after 5", kSmall, 17, 8, "33,11"},
      {"window at 30, its column 21: wraps after 1", kSmall, 21, 4, "33,11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    ASSERT_TRUE(s.set_window(c.window));
    ASSERT_TRUE(s.go_to(1, 1));
    // Fills the first row with '#' so that blanks written by the tab differ from cells it skipped.
    // The full row has already wrapped, so the return acts on row 2, and go_to then picks the
    // starting column.
    s.write(std::string(c.window.right - c.window.left + 1u, '#') + "\r");
    ASSERT_TRUE(s.go_to(c.column, 1));
    EventLog log;
    s.set_observer(&log);
    s.write("\t");
    EXPECT_EQ(log.puts, c.blanks);
    EXPECT_EQ(cursor_of(s), c.cursor);
    const int first = c.window.left + c.column - 1;
    // For window column 17 the tab starts at screen column 46, and min(8, 50 - 46 + 1) gives 5
    // blanks to look for on the first row.
    const int on_first_row = std::min(c.blanks, c.window.right - first + 1);
    EXPECT_EQ(row_text(s, c.window.top, first, first + on_first_row - 1),
              std::string(static_cast<std::size_t>(on_first_row), ' '));
    if (first > c.window.left) {
      EXPECT_EQ(s.cell(static_cast<std::uint8_t>(first - 1), c.window.top).ch, '#');
    }
  }
}

TEST(ScreenControl, EscapeIsDroppedAndOtherControlBytesArePlaced) {
  Screen s(80, 25);
  EventLog log;
  s.set_observer(&log);
  // The literals are split because a hex escape takes in every hex digit that follows: "\x1b"
  // joined to 'b' would be read as one larger number. Only the escape byte itself is dropped; the
  // "[2J" after it is placed as text, which makes seven puts.
  s.write(
      "a\x1b"
      "b\x07"
      "c\x1b[2J");
  EXPECT_EQ(row_text(s, 1, 1, 8), std::string("ab\x07"
                                              "c[2J ",
                                              8));
  EXPECT_EQ(cursor_of(s), "8,1");
  EXPECT_EQ(log.puts, 7);
}

TEST(ScreenClear, WholeScreenBlanksEveryCellAndHomesCursor) {
  Screen s(80, 25);
  fill_with_pattern(s);
  ASSERT_TRUE(s.go_to(40, 12));
  s.set_attr(0x1F);
  EventLog log;
  s.set_observer(&log);
  s.clear_window();
  // The whole log is compared, so a clear must be reported once and not as a put for each cell or
  // as row moves.
  EXPECT_EQ(log.events, std::vector<std::string>{"clear"});
  EXPECT_EQ(cursor_of(s), "1,1");
  EXPECT_EQ(s.attr(), 0x1F);
  EXPECT_TRUE(s.window_is_screen());
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)),
                (Cell{' ', 0x1F}))
          << x << "," << y;
    }
  }
}

TEST(ScreenClear, SmallWindowBlanksOnlyItsRectangle) {
  Screen s(80, 25);
  fill_with_pattern(s);
  ASSERT_TRUE(s.set_window(kSmall));
  // Moves the cursor off the window's corner, so that the clear bringing it back to 30,10 can be
  // seen.
  ASSERT_TRUE(s.go_to(7, 4));
  s.set_attr(0x5A);
  s.clear_window();
  EXPECT_EQ(cursor_of(s), "30,10");
  EXPECT_EQ(s.window(), kSmall);
  EXPECT_EQ(s.attr(), 0x5A);
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x) {
      const bool inside = x >= 30 && x <= 50 && y >= 10 && y <= 20;
      Cell want = inside ? Cell{' ', 0x5A} : pattern(x, y);
      if (!inside && x == 80 && y == 25) want = Cell{};
      ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
          << x << "," << y;
    }
  }
}

// 255 is the largest size kept; the last row and column must be reachable without the
// 8-bit coordinates running over.
TEST(ScreenLargest, ClearAndScrollReachRowAndColumn255) {
  // The 'z' fills the last cell, so the scroll carries it up to row 254. Stepping back from 255
  // before the 'y' puts it in column 254, and the cursor comes to rest on the last column without
  // a second scroll.
  Screen s(255, 255);
  ASSERT_TRUE(s.go_to(255, 255));
  s.write("z");  // scrolls
  ASSERT_TRUE(s.go_to(255, 255));
  s.write(
      "\b"
      "y");
  EXPECT_EQ(s.cell(255, 254).ch, 'z');
  EXPECT_EQ(s.cell(254, 255).ch, 'y');
  s.set_attr(0x30);
  s.clear_window();
  EXPECT_EQ(s.cell(255, 255), (Cell{' ', 0x30}));
  EXPECT_EQ(s.cell(254, 255), (Cell{' ', 0x30}));
  EXPECT_EQ(cursor_of(s), "1,1");
}

}  // namespace

namespace {

// Position requests against the 21 by 11 window: one coordinate out of range refuses
// the whole call.
TEST(ScreenGoTo, InsideTheWindowOnlyAndBothOrNeither) {
  // Window position 6,3 is screen position 35,12. None of the accepted requests leads there, so a
  // cursor still at 35,12 means a refusal, and the expected return value is worked out from that.
  struct Case {
    std::uint8_t column, row;
    const char* cursor;  // screen position afterwards; it was 35,12
  };
  const std::vector<Case> cases = {
      {1, 1, "30,10"},  {21, 11, "50,20"}, {21, 1, "50,10"}, {1, 11, "30,20"}, {22, 5, "35,12"},
      {5, 12, "35,12"}, {22, 12, "35,12"}, {0, 5, "35,12"},  {5, 0, "35,12"},  {255, 255, "35,12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    Screen s(80, 25);
    ASSERT_TRUE(s.set_window(kSmall));
    ASSERT_TRUE(s.go_to(6, 3));
    EventLog log;
    s.set_observer(&log);
    const bool accepted = s.go_to(c.column, c.row);
    EXPECT_EQ(accepted, std::string(c.cursor) != "35,12");
    EXPECT_EQ(cursor_of(s), c.cursor);
    EXPECT_TRUE(log.events.empty());
  }
}

// A window of one cell is accepted. Refused are edges in the wrong order, edges one past the
// screen, and a left or top of 0.
TEST(ScreenWindow, RefusedChangesNothingAcceptedHomesTheCursor) {
  struct Case {
    Rect window;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {{30, 10, 50, 20}, true},  {{30, 10, 30, 10}, true},  {{1, 1, 80, 25}, true},
      {{50, 10, 30, 20}, false}, {{30, 20, 50, 10}, false}, {{1, 1, 81, 25}, false},
      {{1, 1, 80, 26}, false},   {{0, 1, 80, 25}, false},   {{1, 0, 80, 25}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.left) + "," + std::to_string(c.window.top) + "," +
                 std::to_string(c.window.right) + "," + std::to_string(c.window.bottom));
    Screen s(80, 25);
    fill_with_pattern(s);
    ASSERT_TRUE(s.set_window(Rect{2, 2, 70, 20}));
    ASSERT_TRUE(s.go_to(5, 6));
    EventLog log;
    s.set_observer(&log);
    EXPECT_EQ(s.set_window(c.window), c.accepted);
    const Rect want = c.accepted ? c.window : Rect{2, 2, 70, 20};
    EXPECT_EQ(s.window(), want);
    // A refusal keeps the old cursor: window position 5,6 in a window starting at 2,2 is screen
    // position 6,7.
    EXPECT_EQ(cursor_of(s),
              c.accepted ? std::to_string(want.left) + "," + std::to_string(want.top) : "6,7");
    // Nothing on the screen changes either way.
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(s.cell(30, 10), pattern(30, 10));
  }
}

// An equal window still moves the cursor to its corner.
TEST(ScreenWindow, SameWindowAgainHomesTheCursor) {
  Screen s(80, 25);
  ASSERT_TRUE(s.set_window(kSmall));
  s.write("abc");
  ASSERT_TRUE(s.set_window(kSmall));
  EXPECT_EQ(cursor_of(s), "30,10");
}

// Rows move up inside the window with their own attributes; the freed bottom row is
// blank in the current attribute; the cursor and everything outside stay.
TEST(ScreenDeleteLine, MovesRowsInsideTheWindowOnly) {
  // The cases include the window's top row, where every row moves, its bottom row, where nothing
  // moves and the row is only blanked, and a window of a single cell.
  struct Case {
    Rect window;
    std::uint8_t row;  // window row of the cursor
  };
  const std::vector<Case> cases = {
      {kWhole, 3}, {kWhole, 25}, {kSmall, 1}, {kSmall, 4}, {kSmall, 11}, {{30, 10, 30, 10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window.left) + "-" + std::to_string(c.window.right) + " row " +
                 std::to_string(c.row));
    Screen s(80, 25);
    fill_with_pattern(s);
    ASSERT_TRUE(s.set_window(c.window));
    ASSERT_TRUE(s.go_to(1, c.row));
    s.set_attr(0x6F);
    const std::string before = cursor_of(s);
    s.delete_line();
    EXPECT_EQ(cursor_of(s), before);
    EXPECT_EQ(s.attr(), 0x6F);
    const int r = c.window.top + c.row - 1;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const bool inside =
            x >= c.window.left && x <= c.window.right && y >= r && y <= c.window.bottom;
        Cell want = x == 80 && y == 25 ? Cell{} : pattern(x, y);
        if (inside) {
          // The bottom row is decided first because nothing inside the window can move into it.
          // Elsewhere the cell comes from one row below, and from 80,25 that is the initial value
          // the fill left there.
          want = y == c.window.bottom ? Cell{' ', 0x6F}
                                      : (x == 80 && y + 1 == 25 ? Cell{} : pattern(x, y + 1));
        }
        ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
            << x << "," << y;
      }
    }
  }
}

}  // namespace

namespace {

// A window and a cursor in it, for the edits of the cursor's row.
struct RowEditCase {
  // Positions count from the window's corner, so the tests turn them into screen positions by
  // adding left or top and subtracting 1.
  Rect window;
  std::uint8_t column, row;  // window-relative

  std::string label() const {
    return std::to_string(window.left) + "-" + std::to_string(window.right) + " at " +
           std::to_string(column) + "," + std::to_string(row);
  }
};

// The rest of the cursor's row inside the window blank in the current attribute; the
// cursor and every other cell stay.
TEST(ScreenClearToEndOfLine, BlanksFromTheCursorToTheWindowsRightColumn) {
  // Clearing at 80,25 must blank the corner cell without scrolling, unlike a character written
  // there. In column 21 of the small window, its last, just one cell is blanked.
  const std::vector<RowEditCase> cases = {
      {kWhole, 1, 3},  {kWhole, 40, 3}, {kWhole, 80, 25},         {kSmall, 1, 1},
      {kSmall, 7, 11}, {kSmall, 21, 4}, {{30, 10, 30, 10}, 1, 1},
  };
  for (const RowEditCase& c : cases) {
    SCOPED_TRACE(c.label());
    Screen s(80, 25);
    fill_with_pattern(s);
    ASSERT_TRUE(s.set_window(c.window));
    ASSERT_TRUE(s.go_to(c.column, c.row));
    s.set_attr(0x5E);
    EventLog log;
    s.set_observer(&log);
    const std::string before = cursor_of(s);
    s.clear_to_end_of_line();
    EXPECT_EQ(cursor_of(s), before);
    // The event carries the cursor as the observer saw it, so this also checks that the cursor had
    // not moved when the clear was reported.
    EXPECT_EQ(log.events, std::vector<std::string>{"clear to end " + before});
    const int from = c.window.left + c.column - 1, r = c.window.top + c.row - 1;
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const bool blanked = y == r && x >= from && x <= c.window.right;
        const Cell want = blanked ? Cell{' ', 0x5E} : x == 80 && y == 25 ? Cell{} : pattern(x, y);
        ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
            << x << "," << y;
      }
    }
  }
}

// Rows move down inside the window with their own attributes, the window's bottom row is
// lost, the cursor's row comes in blank in the current attribute; the cursor and
// everything outside stay.
TEST(ScreenInsertLine, MovesRowsDownInsideTheWindowOnly) {
  // Besides top, middle and bottom rows there is a window of full width that covers only rows 4 to
  // 9, so rows above and below it must stay while whole rows move within it.
  const std::vector<RowEditCase> cases = {
      {kWhole, 1, 1}, {kWhole, 9, 3},   {kWhole, 1, 25},          {kSmall, 1, 1},
      {kSmall, 5, 4}, {kSmall, 21, 11}, {{30, 10, 30, 10}, 1, 1}, {{1, 4, 80, 9}, 3, 2},
  };
  for (const RowEditCase& c : cases) {
    SCOPED_TRACE(c.label());
    // Rows of many attributes between rows of one, which the model keeps apart.
    Screen s(80, 25);
    // The clear gives every row the single attribute 0x2C, then the loop overwrites the even rows
    // cell by cell. Row 24 is the last of these, so its final wrap reaches row 25 without
    // scrolling.
    s.set_attr(0x2C);
    s.clear_window();
    for (std::uint8_t y = 2; y < 25; y += 2) {
      for (std::uint8_t x = 1; x <= 80; ++x) {
        ASSERT_TRUE(s.go_to(x, y));
        s.set_attr(pattern(x, y).attr);
        s.write(std::string(1, static_cast<char>(pattern(x, y).ch)));
      }
    }
    // The expected cells come from this copy, since the screen no longer follows the pattern
    // alone. It is taken before the window, the attribute and the observer are set.
    const Screen unchanged = s;
    ASSERT_TRUE(s.set_window(c.window));
    ASSERT_TRUE(s.go_to(c.column, c.row));
    s.set_attr(0x6F);
    EventLog log;
    s.set_observer(&log);
    const std::string before = cursor_of(s);
    s.insert_line();
    EXPECT_EQ(cursor_of(s), before);
    const int r = c.window.top + c.row - 1;
    EXPECT_EQ(log.events, std::vector<std::string>{"insert " + std::to_string(r)});
    const auto original = [&unchanged](int x, int y) {
      return unchanged.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    };
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const bool inside =
            x >= c.window.left && x <= c.window.right && y >= r && y <= c.window.bottom;
        Cell want = original(x, y);
        // The inserted row is tested first, so for an insert at row 1 the row above, which doesn't
        // exist, is not read. Below it, row y takes the old row y - 1, and the window's old bottom
        // row is used nowhere.
        if (inside) want = y == r ? Cell{' ', 0x6F} : original(x, y - 1);
        ASSERT_EQ(s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)), want)
            << x << "," << y;
      }
    }
  }
}

}  // namespace

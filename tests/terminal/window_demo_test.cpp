// Option 7 on a terminal: text confined to the 21 by 11 window, the window cleared
// alone, and the 80 by 25 window afterwards, on terminals of several sizes.
#include <functional>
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

const std::string kAnnounce = "Creating a window from 30,10 to 50,20";
const std::string kLong =
    "We are now writing in this small window we just created, we can't get outside it when "
    "writing long lines like this one";
const std::string kFirstPrompt = "Press any key to clear the window";
const std::string kSecondPrompt = "The window is cleared, press any key to restore to fullscreen";

// Row text with `inside` placed from column 30 over what `outside` leaves of the row.
std::string overlay(std::string outside, const std::string& inside) {
  outside.resize(29, ' ');
  return outside + inside;
}

TEST(Window, WholeSequenceOn80By25) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  const std::size_t mark = choose(pty, "7");
  ASSERT_TRUE(pty.wait_for("the first prompt", [&] { return pty.cursor() == Position{42, 17}; }));
  const std::vector<std::string> menu = menu_lines();
  std::vector<std::string> rows(menu.begin(), menu.begin() + 9);
  const std::vector<std::string> left = {menu[9], "7", kAnnounce, "", "", "", "", "", "", ""};
  const std::vector<std::string> inside = {"We are now writing in", " this small window we",
                                           " just created, we can", "'t get outside it whe",
                                           "n writing long lines ", "like this one",
                                           "Press any key to clea", "r the window"};
  for (std::size_t i = 0; i < left.size(); ++i) {
    rows.push_back(i < inside.size() ? overlay(left[i], inside[i]) : left[i]);
  }
  EXPECT_TRUE(rows_are(pty.screen(), 1, rows));

  pty.send("a");
  ASSERT_TRUE(pty.wait_for("the second prompt", [&] { return pty.cursor() == Position{49, 12}; }));
  const std::vector<std::string> cleared = {"The window is cleared", ", press any key to re",
                                            "store to fullscreen"};
  rows.resize(9);
  for (std::size_t i = 0; i < left.size(); ++i) {
    rows.push_back(i < cleared.size()
                       ? overlay(left[i], cleared[i])
                       : left[i].substr(0, std::min<std::size_t>(left[i].size(), 29)));
  }
  EXPECT_TRUE(rows_are(pty.screen(), 1, rows));

  pty.send("b");
  const auto back = before_clear(pty, mark, 2);
  EXPECT_EQ(back->row_text(1), "Back in Full Screen");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(back->row_text(row), "") << row;
  ASSERT_TRUE(wait_for_menu(pty, 2));
}

// Types option 7 and its two keys, and waits until `done` says the menu that follows is
// there.
void run_option_7(PtySession& pty, const std::function<bool()>& done) {
  choose(pty, "7");
  ASSERT_TRUE(pty.wait_for("the first prompt", [&] {
    return pty.output().find(kFirstPrompt.substr(0, 21)) != std::string::npos;
  }));
  pty.send("a");
  ASSERT_TRUE(pty.wait_for("the second prompt", [&] {
    return pty.output().find("The window is cleared") != std::string::npos;
  }));
  const std::size_t mark = pty.bytes_received();
  pty.send("b");
  ASSERT_TRUE(pty.wait_for("the next menu", [&] {
    return pty.output_since(mark).find("0 - izlaz") != std::string::npos && done();
  }));
}

// 80 by 24: the second window is refused, so the menu runs inside 21 by 11, wrapping and
// scrolling there, while the rest of the screen keeps what it showed.
TEST(Window, SmallWindowStaysWhenTheScreenIsShorter) {
  PtySession pty({TERMDEMO_PATH}, sized(80, 24));
  ASSERT_TRUE(wait_for_menu(pty));
  const std::vector<std::string> menu = menu_lines();
  std::vector<std::string> inside = wrapped(menu, 21);
  inside.emplace_back();  // the prompt row
  inside.erase(inside.begin(), inside.end() - 11);
  std::vector<std::string> rows(menu.begin(), menu.begin() + 9);
  const std::vector<std::string> outside = {menu[9], "7", kAnnounce};
  for (std::size_t i = 0; i < inside.size(); ++i) {
    rows.push_back(overlay(i < outside.size() ? outside[i] : "", inside[i]));
  }
  const auto menu_in_window = [&] {
    return rows_are(pty.screen(), 1, rows) && pty.cursor() == Position{30, 20};
  };
  run_option_7(pty, menu_in_window);
  EXPECT_TRUE(rows_are(pty.screen(), 1, rows));
  // Choosing 7 again does not leave it.
  run_option_7(pty, menu_in_window);
}

// The menu in the small window, then option 3's lines, which scroll it: they reach the
// terminal before the next pass clears the window, however soon.
TEST(Window, TextBeforeTheClearReachesTheTerminal) {
  PtySession pty({TERMDEMO_PATH}, sized(80, 24));
  ASSERT_TRUE(wait_for_menu(pty));
  run_option_7(pty, [&] { return pty.cursor() == Position{30, 20}; });
  const std::size_t mark = choose(pty, "3");
  // The clear: each window row erased, from the top down.
  const std::string clear = "\x1b[10;30H\x1b[21X\n\x1b[21X";
  ASSERT_TRUE(pty.wait_for("the clear after option 3", [&] {
    return pty.output_since(mark).find(clear) != std::string::npos;
  }));
  const auto before = pty.replay(pty.output().find(clear, mark));
  std::vector<std::string> lines = menu_lines();
  lines.insert(lines.end(), {"3", "This is written with LowVideo", "This is written with HighVideo",
                             "This is written with NormVideo"});
  std::vector<std::string> inside = wrapped(lines, 21);
  inside.emplace_back();  // where the cursor waits
  inside.erase(inside.begin(), inside.end() - 11);
  const std::vector<std::string> menu = menu_lines();
  std::vector<std::string> rows(menu.begin(), menu.begin() + 9);
  const std::vector<std::string> outside = {menu[9], "7", kAnnounce};
  for (std::size_t i = 0; i < inside.size(); ++i) {
    rows.push_back(overlay(i < outside.size() ? outside[i] : "", inside[i]));
  }
  EXPECT_TRUE(rows_are(*before, 1, rows));
}

// 40 by 15: both windows are refused; everything happens on the whole screen.
TEST(Window, BothRefusedOnASmallScreen) {
  PtySession pty({TERMDEMO_PATH}, sized(40, 15));
  ASSERT_TRUE(pty.wait_for("the first menu", [&] {
    return pty.row_text(13) == "9 - Program to demonstrate the ReadKey f";
  }));
  const std::size_t mark = choose(pty, "7");
  ASSERT_TRUE(pty.wait_for("the first prompt", [&] { return pty.cursor() == Position{34, 15}; }));
  EXPECT_TRUE(rows_are(
      pty.screen(), 11,
      {kAnnounce, kLong.substr(0, 40), kLong.substr(40, 40), kLong.substr(80), kFirstPrompt}));
  pty.send("a");
  ASSERT_TRUE(pty.wait_for("the second prompt", [&] { return pty.cursor() == Position{22, 2}; }));
  std::vector<std::string> rows = {kSecondPrompt.substr(0, 40), kSecondPrompt.substr(40)};
  rows.resize(15);
  EXPECT_TRUE(rows_are(pty.screen(), 1, rows));
  pty.send("b");
  // The window cleared after the first key was the whole screen too.
  const auto back = before_clear(pty, mark, 3);
  EXPECT_EQ(back->row_text(1), "Back in Full Screen");
  EXPECT_EQ(back->row_text(2), "");
}

// 100 by 30: afterwards the window is the top-left 80 by 25, not the whole screen.
TEST(Window, LargerScreenKeepsTheTopLeft80By25) {
  PtySession pty({TERMDEMO_PATH}, sized(100, 30));
  ASSERT_TRUE(wait_for_menu(pty));
  run_option_7(pty, [&] { return termdemo::at_fresh_prompt(pty); });
  // Clearing it sends no whole-screen erase.
  const std::size_t mark = pty.bytes_received();
  // A long line wraps at column 80 and scrolls rows 1 to 25 only.
  const std::string typed(80 * 15 + 5, 'w');
  pty.send(typed);
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.cursor() == Position{6, 25}; }));
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(pty.row_text(row),
              row <= 9 ? std::string(kMenu[static_cast<std::size_t>(row)]) : std::string(80, 'w'))
        << row;
  }
  EXPECT_EQ(pty.row_text(25), "wwwww");
  for (int row = 26; row <= 30; ++row) EXPECT_EQ(pty.row_text(row), "") << row;
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 3));
  EXPECT_EQ(pty.output_since(mark).find("\x1b[2J"), std::string::npos);
}

}  // namespace
}  // namespace termtest

namespace termtest {
namespace {

// A special key gives two codes: at the first prompt its second code answers the second
// prompt at once; at the second prompt it is left for the next menu line, as if typed.
TEST(Window, SpecialKeyCodesAnswerTheNextRead) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // one per prompt that waits
    std::string row11;              // at the next menu prompt
  };
  const std::vector<Case> cases = {
      {"AtTheFirstPrompt", {"\x1b[A"}, ""},
      {"AtTheSecondPrompt", {"a", "\x1b[A"}, "H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession pty({TERMDEMO_PATH});
    ASSERT_TRUE(wait_for_menu(pty));
    choose(pty, "7");
    ASSERT_TRUE(pty.wait_for("the first prompt", [&] { return pty.cursor() == Position{42, 17}; }));
    pty.send(c.keys[0]);
    if (c.keys.size() > 1) {
      ASSERT_TRUE(pty.wait_for("the second prompt", [&] {
        return pty.cursor() == Position{49, 12};
      }));
      pty.send(c.keys[1]);
    }
    ASSERT_TRUE(pty.wait_for("the next menu", [&] {
      return termdemo::menus_drawn(pty) == 2 && pty.row_text(kPromptRow) == c.row11 &&
             pty.cursor() == Position{static_cast<int>(c.row11.size()) + 1, kPromptRow};
    }));
  }
}

}  // namespace
}  // namespace termtest

// A terminal larger than the 255 by 255 screen: once the menu's clear has blanked all
// beyond the screen, a line typed long enough to scroll it scrolls by the terminal's own
// moves, as on a terminal of the screen's size, not by drawing the screen again.
#include <string>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::wait_for_menu;

// The bytes the echo of `keys` typed at the first menu takes, on a terminal that size;
// the screen is then the one the echo leaves.
std::size_t echo_bytes(int cols, int rows, const std::string& keys, std::string* bottom_row) {
  PtySession pty({TERMDEMO_PATH}, sized(cols, rows));
  EXPECT_TRUE(wait_for_menu(pty));
  const std::size_t mark = pty.bytes_received();
  pty.send(keys);
  // From the prompt's row: the keys fill rows of 255 and scroll the screen.
  const std::size_t cells = static_cast<std::size_t>(kPromptRow - 1) * 255 + keys.size();
  const Position end{static_cast<int>(cells % 255) + 1, 255};
  EXPECT_TRUE(pty.wait_for("the end of the echo", [&] { return pty.cursor() == end; }));
  *bottom_row = pty.row_text(255);
  return pty.bytes_received() - mark;
}

TEST(LargeTerminal, TypedLineScrollsAsOnTheScreensSize) {
  std::string keys;
  for (int i = 0; i < 64000; ++i) keys.push_back(static_cast<char>('a' + i % 26));
  std::string at_size, larger;
  const std::size_t same = echo_bytes(255, 255, keys, &at_size);
  const std::size_t more = echo_bytes(400, 300, keys, &larger);
  EXPECT_EQ(larger, at_size);
  EXPECT_EQ(at_size, keys.substr(keys.size() - at_size.size()));
  // Some scrolls: each drawn again would take the whole screen. A scrolling region and a
  // cursor move more, in an update that scrolls, are all that differ.
  EXPECT_LT(more, same * 11 / 10) << same;
}

}  // namespace
}  // namespace termtest

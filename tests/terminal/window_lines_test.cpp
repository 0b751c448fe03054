// A library program's lines in a window narrower than the terminal: the screen at its wait
// is exactly the model's, though the bytes sent grow with what changed on the screen, not
// with the text written; and held output still goes out after every 64 KiB of text, with
// no wait in between.
#include <cstdio>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

constexpr int kLeft = 21, kTop = 8, kBottom = 17;
constexpr long kLineBytes = 31;  // 30 characters and the line end

std::string line_text(long number) {
  char text[48];
  std::snprintf(text, sizeof text, "%09ld of the window's text", number);
  return text;
}

// The whole screen once line `last` is the window's newest: the lines before it above
// it, the cursor on the blank bottom row, nothing outside the window.
std::vector<std::string> screen_after(long last) {
  std::vector<std::string> rows(25);
  for (int row = kTop; row < kBottom; ++row) {
    const long number = last - (kBottom - 1 - row);
    if (number >= 0) rows[row - 1] = std::string(kLeft - 1, ' ') + line_text(number);
  }
  return rows;
}

TEST(WindowLines, ExactAtTheWaitInFarFewerBytesThanWritten) {
  constexpr long kLines = 20000;
  PtySession pty({WINDOW_LINES_PROGRAM_PATH, std::to_string(kLines)});
  ASSERT_TRUE(pty.wait_for("the last line and the cursor below it", [&] {
    return pty.row_text(kBottom - 1).find(line_text(kLines - 1)) != std::string::npos &&
           pty.cursor() == Position{kLeft, kBottom};
  }));
  pty.pump(milliseconds(100));
  EXPECT_TRUE(rows_are(pty.screen(), 1, screen_after(kLines - 1)));
  // Each scroll redrawn, or sent at all, would take many times the text.
  EXPECT_LT(pty.bytes_received(), kLines * kLineBytes / 20);
}

// Stopped before its wait, the program has sent only what the 64 KiB rule sent: the
// window as it was after the line that took the text written past 64 KiB.
TEST(WindowLines, HeldOutputGoesOutAfter64KiBOfText) {
  constexpr long kLines = 3000;  // past 64 KiB once, not twice
  PtySession pty({WINDOW_LINES_PROGRAM_PATH, std::to_string(kLines), "stop"});
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  pty.pump(milliseconds(200));
  const long past = (64 * 1024 + kLineBytes - 1) / kLineBytes;
  EXPECT_TRUE(rows_are(pty.screen(), 1, screen_after(past - 1)));
  EXPECT_EQ(pty.cursor(), (Position{kLeft, kBottom}));
}

}  // namespace
}  // namespace termtest

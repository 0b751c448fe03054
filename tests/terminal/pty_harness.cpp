/*
 * Sends keys to a pty session and turns its outcomes into GoogleTest expectations, and rebuilds
 * the screen as it stood just before a clear.
 */
#include "pty_harness.hpp"

namespace termtest {

void expect_exit(PtySession& pty, std::string_view status) {
  EXPECT_TRUE(ends_as(pty, status));
}

namespace termdemo {

void expect_ends_with_0(PtySession& pty, std::string_view keys) {
  pty.send(keys);
  expect_exit(pty, "exit status 0");
}

void expect_line_discarded_then_menu(PtySession& pty, int row, const std::string& before,
                                     const std::string& typed) {
  pty.send(typed);
  ASSERT_TRUE(pty.wait_for("the last line echoed on row " + std::to_string(row),
                           [&] { return pty.row_text(row) == before + typed; }));
  EXPECT_EQ(menus_drawn(pty), 1u);
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

std::unique_ptr<VtScreen> before_clear(PtySession& pty, std::size_t mark, int n) {
  constexpr std::string_view kClear = "\x1b[2J";
  const bool seen = pty.wait_for("whole-screen clear " + std::to_string(n), [&] {
    return count_of(pty.output_since(mark), kClear) >= static_cast<std::size_t>(n);
  });
  EXPECT_TRUE(seen);
  std::size_t at = mark;
  // The first search starts at `mark` itself, the later ones a byte past the last hit. With clears
  // at 10 and 50, mark 10 and n 2, `at` becomes 10, then 50, and the replay stops short of byte
  // 50.
  for (int i = 0; i < n && seen; ++i) at = pty.output().find(kClear, i == 0 ? at : at + 1);
  return pty.replay(seen ? at : pty.bytes_received());
}

}  // namespace termdemo

}  // namespace termtest

/*
 * Reads the pty session's output and modelled screen to tell how far termdemo has got. Waiting for
 * a menu needs both views: the output counts passes, the screen shows the latest one is ready for
 * keys.
 */
#include "termdemo_screen.hpp"

namespace termtest {

namespace termdemo {

std::size_t menus_drawn(const PtySession& pty) {
  return count_of(pty.output(), kMenu.back());
}

bool at_fresh_prompt(const PtySession& pty) {
  for (int row = 1; row <= kMenuRows; ++row) {
    if (pty.row_text(row) != kMenu[static_cast<std::size_t>(row - 1)]) return false;
  }
  for (int row = kPromptRow; row <= pty.rows(); ++row) {
    if (!pty.row_text(row).empty()) return false;
  }
  return pty.cursor() == Position{1, kPromptRow};
}

Outcome wait_for_menu(PtySession& pty, std::size_t count) {
  // The count runs over the whole output, so a caller expecting a second menu must pass 2; with 1,
  // the old menu would satisfy it at once.
  return pty.wait_for("menu pass " + std::to_string(count) + " at a fresh prompt",
                      [&] { return menus_drawn(pty) >= count && at_fresh_prompt(pty); });
}

Outcome start_option(PtySession& pty, std::string_view digit, std::string_view prompt) {
  auto menu = wait_for_menu(pty);
  if (!menu) return menu;
  choose(pty, digit);
  return pty.wait_for(prompt, [&] {
    return pty.row_text(kPromptRow) == digit && pty.row_text(kFirstOutputRow) == prompt &&
           pty.cursor() == Position{1, kFirstOutputRow + 1};
  });
}

std::size_t choose(PtySession& pty, std::string_view line) {
  // Taken before sending, so that whatever the line causes falls after the mark.
  const std::size_t mark = pty.bytes_received();
  pty.send(std::string(line) + "\r");
  return mark;
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    // `width` must not be 0, or `at` would never advance. With width 80, 160 characters give two
    // full rows and an empty one; 100 give rows of 80 and 20.
    for (std::size_t at = 0; at < line.size(); at += width) rows.push_back(line.substr(at, width));
    if (line.empty() || line.size() % width == 0) rows.emplace_back();
  }
  return rows;
}

std::vector<std::string> menu_lines() {
  return {kMenu.begin(), kMenu.end()};
}

}  // namespace termdemo

}  // namespace termtest

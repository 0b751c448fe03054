#pragma once
// What termdemo draws on a terminal, as the pty harness's users wait for it. No test
// framework, as pty_session.hpp.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.hpp"
#include "support/menu_text.hpp"

namespace termtest {

// What termdemo draws.
namespace termdemo {

using expected::kFirstOutputRow;
using expected::kMenu;
using expected::kMenuRows;
using expected::kPromptRow;

// What a redraw of the whole screen begins with: no scrolling region, plain colours, a clear.
inline constexpr std::string_view kRedraw = "\x1b[r\x1b[0m\x1b[2J";

// How many menu passes have reached the terminal (the last line is unique to the menu).
std::size_t menus_drawn(const PtySession& pty);
// The menu on its rows, the rows from the prompt's on blank, the cursor at the prompt.
bool at_fresh_prompt(const PtySession& pty);
// Waits for pass number `count` and its fresh prompt.
Outcome wait_for_menu(PtySession& pty, std::size_t count = 1);

// At the first menu, types `digit` and Enter and waits for the routine's first line,
// `prompt`, on the row below the prompt's, with the cursor below it.
Outcome start_option(PtySession& pty, std::string_view digit, std::string_view prompt);

// Types `line` and Enter; returns how much output there was before, to pass to
// before_clear.
std::size_t choose(PtySession& pty, std::string_view line);
// The rows that `lines`, each ended by a line end, fill in a window `width` wide: a line
// that fills its last row exactly leaves an empty row after it.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width);
std::vector<std::string> menu_lines();

}  // namespace termdemo

// The rows the menu leaves to the prompt and to a routine's output, for every test.
using termdemo::kFirstOutputRow;
using termdemo::kPromptRow;

}  // namespace termtest

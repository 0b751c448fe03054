// The menu job as a developer would write it on a curses library: clear, draw the ten
// lines, read a line with echo, until "0". Only the benchmark runs it, for comparison.
#include <curses.h>

#include <cstring>
#include <string_view>

#include "support/menu_text.hpp"

int main() {
  initscr();
  char line[256];
  for (;;) {
    clear();
    for (const std::string_view text : expected::kMenu) {
      addnstr(text.data(), static_cast<int>(text.size()));
      addch('\n');
    }
    if (getnstr(line, sizeof line - 1) == ERR || std::strcmp(line, "0") == 0) break;
  }
  endwin();
}

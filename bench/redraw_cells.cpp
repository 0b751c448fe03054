// The cost of drawing a whole screen again: `redraw_cells COLUMNS ROWS` fills a screen
// model of that size with printable characters, no blanks, the attribute changing every 16
// cells along a row, then has the ANSI renderer redraw it once and writes the bytes to
// standard output. The bench counts the instructions of that one redraw call.
// `redraw_cells COLUMNS ROWS menu` fills it with the menu instead, passes after passes as
// on the terminal: short texts, single blanks between words and long blank row ends.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/codes.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "support/menu_text.hpp"

namespace {

namespace con = termdemo::console;

// Default, yellow on blue, bright green, bright white on red, cyan, blinking bright red on
// black, black on light grey.
constexpr std::array<std::uint8_t, 7> kAttrs = {0x07, 0x1E, 0x0A, 0x4F, 0x03, 0x8C, 0x70};
constexpr int kAttrRun = 16;

char char_at(int x, int y) {
  // '!' to '~': printable, never a blank, different from one row to the next.
  return static_cast<char>('!' + (x + 7 * y) % 94);
}

std::uint8_t attr_at(int x, int y) {
  return kAttrs[static_cast<std::size_t>((x - 1) / kAttrRun + y) % kAttrs.size()];
}

// Row `y`'s cells written at the cursor's row, which then wraps to the next.
void write_row(con::Screen& screen, int width, int y) {
  for (int from = 1; from <= width; from += kAttrRun) {
    std::string text;
    for (int x = from; x < from + kAttrRun && x <= width; ++x) text.push_back(char_at(x, y));
    screen.set_attr(attr_at(from, y));
    screen.write(text);
  }
}

int size_argument(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= 1 && value <= 255 ? static_cast<int>(value) : 0;
}

// Cell by cell, as written: a fixture that drew something else would measure nothing.
bool filled(const con::Screen& screen) {
  for (int y = 1; y <= screen.height(); ++y) {
    for (int x = 1; x <= screen.width(); ++x) {
      const con::Cell cell =
          screen.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
      if (cell != con::Cell{static_cast<std::uint8_t>(char_at(x, y)), attr_at(x, y)}) return false;
    }
  }
  return true;
}

// Every cell, rows top to bottom.
bool fill(con::Screen& screen) {
  const int width = screen.width(), height = screen.height();
  // Text in the last cell of the bottom row would scroll the screen: rows 2 to the bottom
  // are written one row higher and moved down by a line inserted at the top, then row 1.
  for (int y = 2; y <= height; ++y) write_row(screen, width, y);
  screen.go_to(1, 1);
  screen.insert_line();
  write_row(screen, width, 1);
  return filled(screen);
}

void fill_menu(con::Screen& screen) {
  const std::string menu = expected::menu() + "Izbor: 9\n";
  const int passes = screen.height() / expected::kPromptRow + 2;
  for (int i = 0; i < passes; ++i) screen.write(menu);
}

}  // namespace

int main(int argc, char** argv) {
  const bool menu = argc == 4 && std::string(argv[3]) == "menu";
  const int width = argc == 3 || menu ? size_argument(argv[1]) : 0;
  const int height = argc == 3 || menu ? size_argument(argv[2]) : 0;
  if (width == 0 || height < 2) {
    std::fputs("usage: redraw_cells COLUMNS ROWS [menu] (1 to 255 columns, 2 to 255 rows)\n",
               stderr);
    return 2;
  }
  con::Screen screen(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height));
  if (menu) {
    fill_menu(screen);
  } else if (!fill(screen)) {
    std::fputs("redraw_cells: a cell not as written\n", stderr);
    return 1;
  }
  con::AnsiRenderer renderer;
  renderer.redraw(screen);
  const std::string_view out = renderer.pending();
  for (std::size_t done = 0; done < out.size();) {
    const ssize_t n = ::write(STDOUT_FILENO, out.data() + done, out.size() - done);
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

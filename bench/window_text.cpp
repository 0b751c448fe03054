// Text written into a window narrower than the screen, as a library program writes it: on
// an 80 by 25 terminal, `window_text [LINES]` opens the window 21,8 to 60,17, writes LINES
// lines (default 1,000,000) of 30 printable characters with write_line, then waits for a
// key and ends. Only the public headers, so the bench measures what a user's program gets.
#include <array>
#include <cstdlib>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/text_io.hpp>

#include "window_text_lines.hpp"

int main(int argc, char** argv) {
  const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1'000'000;
  termdemo::console::start();
  termdemo::console::Window(21, 8, 60, 17);
  std::array<char, windowtext::kLineLength> line;
  for (long n = 1; n <= lines; ++n) {
    windowtext::fill(line, n);
    termdemo::runtime::write_line(std::string_view(line.data(), line.size()));
  }
  termdemo::console::ReadKey();
}

// Floors for termdemo's plain-text path: the same job (read a line, write the ten menu
// lines, until "0" or the end of input) and the same bytes, through one buffered stream.
// By default each pass is one write of the whole menu; with --lines, each menu line is its
// own write and its line end another, as termdemo's write-lines are.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "menu_text.hpp"

int main(int argc, char** argv) {
  const bool by_line = argc > 1 && std::strcmp(argv[1], "--lines") == 0;
  // termdemo reads and writes in blocks of 64 KiB; so does the floor.
  static char out_buffer[64 * 1024];
  static char in_buffer[64 * 1024];
  std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  std::setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
  const std::string menu = expected::menu();
  char* line = nullptr;
  std::size_t capacity = 0;
  for (;;) {
    if (by_line) {
      for (const std::string_view text : expected::kMenu) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::putc('\n', stdout);
      }
    } else {
      std::fwrite(menu.data(), 1, menu.size(), stdout);
    }
    if (getline(&line, &capacity, stdin) < 0) break;
    if (std::strcmp(line, "0\n") == 0 || std::strcmp(line, "0") == 0) break;
  }
  std::free(line);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

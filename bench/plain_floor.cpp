// Floors for termdemo's plain-text path: the same job (read a line, write the ten menu
// lines, until "0" or the end of input) and the same bytes, through one buffered stream.
// By default each pass is one write of the whole menu; with --lines, each menu line is its
// own write and its line end another, as termdemo's write-lines are; both with buffers of
// 64 KiB, as termdemo's. With --fputs, the getline/fputs loop as a C programmer writes it:
// fputs and fputc for each line, the C library's own buffers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/menu_text.hpp"

namespace {

enum class Mode { kOneWrite, kLines, kFputs };

Mode mode_of(int argc, char** argv) {
  if (argc < 2) return Mode::kOneWrite;
  if (std::strcmp(argv[1], "--lines") == 0) return Mode::kLines;
  if (std::strcmp(argv[1], "--fputs") == 0) return Mode::kFputs;
  std::fprintf(stderr, "plain_floor: unknown argument %s\n", argv[1]);
  std::exit(2);
}

void write_menu(Mode mode, const std::string& menu, const std::vector<std::string>& lines) {
  switch (mode) {
    case Mode::kOneWrite:
      std::fwrite(menu.data(), 1, menu.size(), stdout);
      break;
    case Mode::kLines:
      for (const std::string_view text : expected::kMenu) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::putc('\n', stdout);
      }
      break;
    case Mode::kFputs:
      for (const std::string& text : lines) {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
      }
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Mode mode = mode_of(argc, argv);
  // termdemo reads and writes in blocks of 64 KiB; so do the two floors.
  static char out_buffer[64 * 1024];
  static char in_buffer[64 * 1024];
  if (mode != Mode::kFputs) {
    std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
    std::setvbuf(stdin, in_buffer, _IOFBF, sizeof in_buffer);
  }
  const std::string menu = expected::menu();
  const std::vector<std::string> lines(expected::kMenu.begin(), expected::kMenu.end());
  char* line = nullptr;
  std::size_t capacity = 0;
  for (;;) {
    write_menu(mode, menu, lines);
    if (getline(&line, &capacity, stdin) < 0) break;
    if (std::strcmp(line, "0\n") == 0 || std::strcmp(line, "0") == 0) break;
  }
  std::free(line);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

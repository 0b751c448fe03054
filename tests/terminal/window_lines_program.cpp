// A library user's program that fills a window with lines, with the installed headers
// alone: Window(21, 8, 60, 17), then as many lines as its first argument says, each of 30
// characters that name its number ("000000042 of the window's text"), then a wait for a
// key. With a second argument "stop" it stops itself instead of waiting, so what reached
// the terminal is only what went out without a wait.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/text_io.hpp>

namespace console = termdemo::console;
namespace runtime = termdemo::runtime;

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 0;
  const bool stop = argc > 2 && std::string_view(argv[2]) == "stop";
  console::start();
  console::Window(21, 8, 60, 17);
  for (long i = 0; i < count; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "%09ld of the window's text", i);
    runtime::write_line(std::string_view(line, 30));
  }
  if (stop) raise(SIGSTOP);
  console::ReadKey();
}

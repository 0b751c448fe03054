// A small program of the kind a library user writes, with the installed headers alone: it
// starts the way its first argument says, leaves text held at column 3 of row 5 in yellow
// on blue, and ends the way its second argument says. Any of the arguments after them:
// "colours" asks for the terminal's default colours at its end; "hidden" hides the cursor,
// and sends that, before the text.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

namespace console = termdemo::console;
namespace runtime = termdemo::runtime;

namespace {

// The fault must reach the processor: a sanitizer's checker would stop the program first.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void segv() {
  volatile int* volatile target = nullptr;
  *target = 1;
}

bool hidden = false;

void hold_text() {
  if (hidden) {
    console::HideCursor();
    runtime::flush();
  }
  console::TextColor(14);
  console::TextBackground(1);
  console::GotoXY(3, 5);
  runtime::write("held output");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view setup = argc > 1 ? argv[1] : "";
  const std::string_view end = argc > 2 ? argv[2] : "";
  const auto flag = [&](std::string_view name) {
    return std::find(argv + std::min(argc, 3), argv + argc, name) != argv + argc;
  };
  const console::StartOptions options{.default_colours_at_exit = flag("colours")};
  hidden = flag("hidden");
  if (setup == "start") {
    runtime::init();
    console::start(options);
  } else if (setup == "start-twice") {
    runtime::init();
    console::start(options);
    console::start(options);
  } else if (setup == "start-without-init") {
    console::start(options);
  } else if (setup == "operations-first") {
    // The console starts itself here; the start after it only sets the options.
    hold_text();
    console::start(options);
  } else {
    return 99;
  }
  if (setup != "operations-first") hold_text();

  if (end == "return") return 0;
  if (end == "key-then-return") {
    console::ReadKey();
    return 0;
  }
  if (end == "halt-in-finaliser") {
    runtime::add_finaliser([] { runtime::halt(5); });
    return 0;
  }
  if (end == "exit") std::exit(3);
  if (end == "halt") runtime::halt(0);
  if (end == "throw") throw std::runtime_error("nobody catches this");
  if (end == "run-error") runtime::run_error(204);
  if (end == "fault") segv();
  if (end == "flush-then-sigterm") runtime::flush();
  if (end == "sigterm" || end == "flush-then-sigterm") ::raise(SIGTERM);
  return 98;
}

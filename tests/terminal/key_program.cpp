// A library user's program that reads keys without blocking, with the installed headers
// alone. It writes "ready", then each key's code after a blank, and ends on q or at the
// end of input (writing " end"). Its first argument says how it reads:
//   echo     ReadKey alone
//   pressed  KeyPressed until a key is there, then every key that is: " |" after each run
//   timed    ReadKeyFor(second argument, in ms); " t" for each that gives up
//   flush    no keys: flush(), then a wait outside the library, until a signal ends it
// A last argument "signal-keys" starts the console with StartOptions::signal_keys;
// "signal-keys-later" starts it without, then asks for them with a second start.
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/text_io.hpp>

namespace console = termdemo::console;
namespace runtime = termdemo::runtime;

namespace {

// False at q and at the end of input.
bool shown(char key) {
  if (key == 0 && runtime::input_ended()) {
    runtime::write(" end");
    return false;
  }
  runtime::write(' ', static_cast<unsigned>(static_cast<unsigned char>(key)));
  return key != 'q';
}

// The program's own pause, not one of the library's waits.
void nap() {
  const timespec two_ms{0, 2'000'000};
  ::nanosleep(&two_ms, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 99;
  const std::string_view mode = argv[1];
  const std::string_view last = argv[argc - 1];
  console::start({.signal_keys = last == "signal-keys"});
  if (last == "signal-keys-later") console::start({.signal_keys = true});
  runtime::write("ready");
  if (mode == "echo") {
    while (shown(console::ReadKey())) {
    }
  } else if (mode == "pressed") {
    for (bool going = true; going;) {
      while (!console::KeyPressed()) nap();
      while (going && console::KeyPressed()) going = shown(console::ReadKey());
      runtime::write(" |");
    }
  } else if (mode == "timed" && argc > 2) {
    const std::chrono::milliseconds timeout(std::atoi(argv[2]));
    for (;;) {
      const auto key = console::ReadKeyFor(timeout);
      if (!key) {
        runtime::write(" t");
      } else if (!shown(*key)) {
        break;
      }
    }
  } else if (mode == "flush") {
    runtime::flush();
    for (;;) ::pause();
  } else {
    return 98;
  }
  return 0;
}

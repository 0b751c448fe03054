// Asks for a name, greets it in a blue-backed window in the middle of the screen, and
// shows the codes of the next key: a window, colours, a line read, the screen's size and
// ReadKey from the termdemo console library.
#include <string>
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

using namespace termdemo::console;
namespace rt = termdemo::runtime;

int main() {
  // The runtime first, then the console takes over standard input and output.
  rt::init();
  start();

  ClearWindow();
  TextColor(14);  // yellow, bright
  rt::write_line("termdemo console library example");
  NormVideo();
  rt::write("Your name: ");
  const std::string name = rt::read_line();
  // The line end stays after read_line: this takes it, so the next line read waits anew.
  rt::discard_line();

  // Text wraps at the window's right edge, 30 columns from its left.
  const auto left = static_cast<std::uint8_t>(ScreenWidth() / 2 - 14);
  Window(left, 5, static_cast<std::uint8_t>(left + 29), 12);
  TextColor(15);
  TextBackground(1);
  rt::write_line("Hello, ", name, "! This window is 30 columns wide.");
  NormVideo();
  rt::write("Press a key: ");
  const auto code = [] { return static_cast<unsigned>(static_cast<unsigned char>(ReadKey())); };
  const unsigned key = code();
  // A special key gives 0 and then its code; at the end of input every read gives 0.
  if (key == 0) {
    rt::write_line("code 0 ", code());
  } else {
    rt::write_line("code ", key);
  }

  // The whole screen again, whatever its size, and the shell's prompt below the window.
  Window(1, 1, ScreenWidth(), ScreenHeight());
  GotoXY(1, 14);
  // Finalisers run here: the console sends what it holds and puts the terminal back.
  rt::halt(0);
}

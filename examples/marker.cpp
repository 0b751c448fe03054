// A first full-screen program: a bordered box with a title across the whole screen, a
// marker that the arrow keys move inside it, and q or Escape to quit, with the terminal
// handed back in its default colours.
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

using namespace termdemo::console;
namespace rt = termdemo::runtime;

namespace {

// What ReadKey gives after the 0 of a special key.
constexpr unsigned kUp = 72, kDown = 80, kLeft = 75, kRight = 77;
constexpr unsigned kEscape = 27;

unsigned next_key() {
  return static_cast<unsigned char>(ReadKey());
}

// One cell. The box keeps clear of the screen's bottom-right cell: a character written
// there would scroll the whole screen.
void put(int column, int row, char c) {
  GotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
  rt::write(c);
}

void draw_box(int width, int height) {
  TextColor(15);
  TextBackground(1);
  for (int column = 1; column <= width; ++column) {
    const bool corner = column == 1 || column == width;
    put(column, 1, corner ? '+' : '-');
    put(column, height, corner ? '+' : '-');
  }
  for (int row = 2; row < height; ++row) {
    put(1, row, '|');
    put(width, row, '|');
  }
  TextColor(14);
  GotoXY(3, 1);
  rt::write(" Marker ");
}

}  // namespace

int main() {
  rt::init();
  start({.default_colours_at_exit = true});
  const int width = ScreenWidth();
  // The row below the box holds the help, the last one is left for the shell's prompt.
  const int height = ScreenHeight() - 2;

  // The inside of the box blue: a window of its own, cleared in that background.
  TextBackground(1);
  Window(2, 2, static_cast<std::uint8_t>(width - 1), static_cast<std::uint8_t>(height - 1));
  ClearWindow();
  Window(1, 1, ScreenWidth(), ScreenHeight());
  draw_box(width, height);
  NormVideo();
  GotoXY(1, static_cast<std::uint8_t>(height + 1));
  rt::write("Arrows move the marker, q or Escape quits.");

  int x = width / 2, y = (height + 1) / 2;
  for (;;) {
    TextColor(12);
    TextBackground(1);
    put(x, y, '@');
    // The terminal's cursor on the marker.
    GotoXY(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
    const unsigned key = next_key();
    if (key == 'q' || key == kEscape) break;
    if (key != 0) continue;
    const unsigned code = next_key();
    // At the end of input every read gives 0; no key gives 0 twice but Ctrl+Space pressed
    // twice.
    if (code == 0) break;
    put(x, y, ' ');
    if (code == kUp && y > 2) --y;
    if (code == kDown && y < height - 1) ++y;
    if (code == kLeft && x > 2) --x;
    if (code == kRight && x < width - 1) ++x;
  }
  // The box stays on the screen; the shell's prompt comes on the last row, in the
  // terminal's default colours.
  GotoXY(1, ScreenHeight());
  rt::halt(0);
}

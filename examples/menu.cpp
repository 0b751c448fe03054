// A menu with a highlighted item: the arrows move the highlight, Enter chooses, q or
// Escape quits. The cursor is hidden while the menu runs; every way out shows it again.
#include <array>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

using namespace termdemo::console;
namespace rt = termdemo::runtime;

namespace {

constexpr std::array<std::string_view, 5> kItems = {"New game", "Load game", "Options",
                                                    "High scores", "Quit"};
constexpr int kCount = static_cast<int>(kItems.size());
constexpr std::uint8_t kLeft = 3, kTop = 4, kWidth = 20;
constexpr std::uint8_t kStatusRow = kTop + kCount + 3;

void at(int column, int row) {
  GotoXY(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
}

// The whole width of the item in its colours: a window of one row, cleared to its end.
void draw_item(int item, bool highlighted) {
  TextColor(highlighted ? kWhite : kLightGrey);
  TextBackground(highlighted ? kBlue : kBlack);
  const auto row = static_cast<std::uint8_t>(kTop + item);
  Window(kLeft, row, static_cast<std::uint8_t>(kLeft + kWidth - 1), row);
  rt::write(' ', kItems[static_cast<std::size_t>(item)]);
  ClrEol();
  Window(1, 1, ScreenWidth(), ScreenHeight());
}

void show_status(std::string_view text) {
  NormVideo();
  at(kLeft, kStatusRow);
  rt::write(text);
  ClrEol();
}

}  // namespace

int main() {
  rt::init();
  start({.default_colours_at_exit = true});
  ClearWindow();
  HideCursor();
  TextColor(kYellow);
  at(kLeft, 2);
  rt::write("Main menu");
  for (int item = 0; item < kCount; ++item) draw_item(item, item == 0);
  show_status("Arrows move, Enter chooses, q or Escape quits.");

  int current = 0;
  for (;;) {
    const char key = ReadKey();
    // ReadKey's 0 is the end of input exactly when input_ended() says so.
    if (rt::input_ended() || key == 'q' || key == kKeyEscape) break;
    if (key == kKeyEnter) {
      if (kItems[static_cast<std::size_t>(current)] == "Quit") break;
      show_status(kItems[static_cast<std::size_t>(current)]);
      rt::write(" chosen.");
      continue;
    }
    if (key != 0) continue;
    // A special key: its code comes after the 0.
    const char code = ReadKey();
    int next = current;
    if (code == kKeyUp) next = (current + kCount - 1) % kCount;
    if (code == kKeyDown) next = (current + 1) % kCount;
    if (code == kKeyHome) next = 0;
    if (code == kKeyEnd) next = kCount - 1;
    if (next == current) continue;
    draw_item(current, false);
    draw_item(next, true);
    current = next;
  }
  // The menu stays on the screen, the shell's prompt comes below it.
  NormVideo();
  at(1, kStatusRow + 2);
  rt::halt(0);
}

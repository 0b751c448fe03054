#include "menu.hpp"

#include <string>
#include <string_view>

#include "demos.hpp"
#include "termdemo/exit.hpp"

namespace {

// The program's one global variable: the line read at the menu prompt.
std::string choice;

constexpr std::string_view kMenu[] = {
    "0 - izlaz",
    "1 - Program to demonstrate the InsLine function.",
    "2 - Program to demonstrate the GotoXY function.",
    "3 - Program to demonstrate the LowVideo, HighVideo, NormVideo functions.",
    "4 - Program to demonstrate the TextBackground function.",
    "5 - Program to demonstrate the TextColor function.",
    "6 - Program to demonstrate the WhereX and WhereY functions.",
    "7 - Program to demonstrate the Window function.",
    "8 - average_of_three_numbers",
    "9 - Program to demonstrate the ReadKey function.",
};

struct Choice {
  std::string_view line;
  void (*routine)();
};

// Compared in this order; the first equal line runs.
constexpr Choice kChoices[] = {
    {"9", termdemo::DemoReadKey},    {"8", termdemo::DemoAverage},
    {"7", termdemo::DemoWindow},     {"6", termdemo::DemoWhereXY},
    {"5", termdemo::DemoTextColor},  {"4", termdemo::DemoTextBackground},
    {"3", termdemo::DemoVideo},      {"2", termdemo::DemoGotoXY},
    {"1", termdemo::DemoLineDelete},
};

void release_choice() {
  choice.clear();
  choice.shrink_to_fit();
}

}  // namespace

void MainMenu() {
  rt::add_finaliser(release_choice);
  for (;;) {
    termdemo::ClearWindow();
    for (const std::string_view line : kMenu) termdemo::write_line(line);
    release_choice();
    choice = termdemo::read_line();
    const bool ended = rt::input_ended();
    termdemo::discard_line();
    for (const Choice& c : kChoices) {
      if (choice == c.line) {
        c.routine();
        break;
      }
    }
    // At the end of input nothing more can come: end as after "0", never redraw forever.
    if (choice == "0" || ended) break;
  }
  rt::halt(0);
}

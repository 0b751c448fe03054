#include "menu.hpp"

#include <iterator>
#include <string>
#include <string_view>

#include "demos.hpp"
#include "termdemo/exit.hpp"

namespace {

// The program's one global variable: the line read at the menu prompt.
std::string choice;

// The line that ends the loop; it runs no routine.
constexpr std::string_view kEndLine = "0";

struct MenuEntry {
  std::string_view line;
  std::string_view label;
  void (*routine)();
};

// Shown from the top; the lines are compared from the bottom, "9" first.
constexpr MenuEntry kMenu[] = {
    {kEndLine, "0 - izlaz", nullptr},
    {"1", "1 - Program to demonstrate the InsLine function.", termdemo::DemoLineDelete},
    {"2", "2 - Program to demonstrate the GotoXY function.", termdemo::DemoGotoXY},
    {"3", "3 - Program to demonstrate the LowVideo, HighVideo, NormVideo functions.",
     termdemo::DemoVideo},
    {"4", "4 - Program to demonstrate the TextBackground function.", termdemo::DemoTextBackground},
    {"5", "5 - Program to demonstrate the TextColor function.", termdemo::DemoTextColor},
    {"6", "6 - Program to demonstrate the WhereX and WhereY functions.", termdemo::DemoWhereXY},
    {"7", "7 - Program to demonstrate the Window function.", termdemo::DemoWindow},
    {"8", "8 - average_of_three_numbers", termdemo::DemoAverage},
    {"9", "9 - Program to demonstrate the ReadKey function.", termdemo::DemoReadKey},
};

// The first routine whose line equals the choice runs, and no other.
void run_choice() {
  for (auto entry = std::rbegin(kMenu); entry != std::rend(kMenu); ++entry) {
    if (entry->routine != nullptr && choice == entry->line) {
      entry->routine();
      return;
    }
  }
}

void release_choice() {
  choice.clear();
  choice.shrink_to_fit();
}

}  // namespace

void MainMenu() {
  termdemo::runtime::add_finaliser(release_choice);
  for (;;) {
    termdemo::ClearWindow();
    for (const MenuEntry& entry : kMenu) termdemo::write_line(entry.label);
    release_choice();
    choice = termdemo::read_line();
    const bool ended = termdemo::runtime::input_ended();
    termdemo::discard_line();
    run_choice();
    // At the end of input nothing more can come: end as after "0", never redraw forever.
    if (choice == kEndLine || ended) break;
  }
  termdemo::runtime::halt(0);
}

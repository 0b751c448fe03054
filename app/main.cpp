// termdemo: a menu of demonstrations of the console library.
#include <new>

#include "menu.hpp"
#include "termdemo/console.hpp"
#include "termdemo/exit.hpp"

int main() {
  termdemo::runtime::init();
  termdemo::console::start();
  try {
    MainMenu();
  } catch (const std::bad_alloc&) {
    termdemo::runtime::run_error(termdemo::runtime::kErrorOutOfMemory);
  }
}

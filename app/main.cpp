// termdemo: a menu of demonstrations of the console library.
#include <new>

#include "menu.hpp"
#include "termdemo/console.hpp"
#include "termdemo/exit.hpp"

int main() {
  rt::init();
  con::start();
  try {
    MainMenu();
  } catch (const std::bad_alloc&) {
    rt::run_error(rt::kErrorOutOfMemory);
  }
}

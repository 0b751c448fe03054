// termdemo: a menu of demonstrations of the console library.
#include <new>

#include "console.hpp"
#include "exit.hpp"
#include "menu.hpp"

int main() {
  rt::init();
  con::start();
  // The program's own initialisation has nothing to do.
  try {
    MainMenu();
  } catch (const std::bad_alloc&) {
    rt::run_error(rt::kErrorOutOfMemory);
  }
}

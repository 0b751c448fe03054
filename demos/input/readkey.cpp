/*
 * Prints the char one ReadKey call gives, then discards a line.
 */
#include <string>

#include "demos.hpp"

namespace termdemo {

void DemoReadKey() {
  write_line("Press key");
  const char key = ReadKey();
  write_line(std::string("ReadKey: ") + key);
  discard_line();
}

}  // namespace termdemo

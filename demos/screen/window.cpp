// Option 7: output confined to a 21 by 11 window, then the 80 by 25 window again.
#include "demos.hpp"

namespace termdemo {

void DemoWindow() {
  write_line("Creating a window from 30,10 to 50,20");
  Window(30, 10, 50, 20);
  write_line(
      "We are now writing in this small window we just created, we can't get outside it when "
      "writing long lines like this one");
  write("Press any key to clear the window");
  ReadKey();
  ClearWindow();
  write("The window is cleared, press any key to restore to fullscreen");
  ReadKey();
  Window(1, 1, 80, 25);
  ClearWindow();
  write_line("Back in Full Screen");
}

}  // namespace termdemo

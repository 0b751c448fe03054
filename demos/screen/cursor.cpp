// Options 1, 2 and 6: deleting the row at the cursor, placing text, reporting the cursor.
#include "demos.hpp"

namespace termdemo {

void DemoLineDelete() {
  write_line();
  write_line("Line 1");
  write_line("Line 2");
  write_line("Line 2");
  write_line("Line 3");
  write_line();
  write_line("Oops, Line 2 is listed twice,", " let's delete the line at the cursor postion");
  GotoXY(1, 3);
  ReadKey();
  DeleteLine();
  GotoXY(1, 10);
}

void DemoGotoXY() {
  GotoXY(10, 10);
  write("10,10");
  GotoXY(70, 20);
  write("70,20");
  GotoXY(1, 22);
}

void DemoWhereXY() {
  // Both values are taken before the line reaches the console.
  write_line("Cursor postion: X=", WhereX(), " Y=", WhereY());
}

}  // namespace termdemo

#pragma once
// The demonstration routines the menu runs, one per choice.
#include "termdemo/console.hpp"
#include "termdemo/text_io.hpp"

namespace termdemo {

// The console's operations and the runtime's reads and writes, by their own names.
using console::ClearWindow;
using console::DeleteLine;
using console::GotoXY;
using console::HighVideo;
using console::LowVideo;
using console::NormVideo;
using console::ReadKey;
using console::TextBackground;
using console::TextColor;
using console::WhereX;
using console::WhereY;
using console::Window;
using runtime::discard_line;
using runtime::read_integer;
using runtime::read_line;
using runtime::write;
using runtime::write_line;

// Cursor and line
void DemoLineDelete();
void DemoGotoXY();
void DemoWhereXY();
// Colour and intensity
void DemoVideo();
void DemoTextBackground();
void DemoTextColor();
// Windows
void DemoWindow();
// Input
void DemoAverage();
void DemoReadKey();

}  // namespace termdemo

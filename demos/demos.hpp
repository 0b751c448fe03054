#pragma once
// The demonstration routines the menu runs, one per choice.
#include "termdemo/console.hpp"
#include "termdemo/text_io.hpp"

namespace termdemo {

// The console's operations and the runtime's reads and writes, by their own names.
using con::ClearWindow;
using con::DeleteLine;
using con::GotoXY;
using con::HighVideo;
using con::LowVideo;
using con::NormVideo;
using con::ReadKey;
using con::TextBackground;
using con::TextColor;
using con::WhereX;
using con::WhereY;
using con::Window;
using rt::discard_line;
using rt::read_integer;
using rt::read_line;
using rt::write;
using rt::write_line;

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

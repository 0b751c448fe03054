#pragma once
// The demonstration routines the menu runs, one per choice.
#include "console.hpp"
#include "text_io.hpp"

namespace termdemo {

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

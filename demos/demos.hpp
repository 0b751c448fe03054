#pragma once
// The demonstration routines the menu runs, one per choice.
#include "console.hpp"
#include "text_io.hpp"

namespace termdemo {

using rt::discard_line;
using rt::read_line;
using rt::write;
using rt::write_line;

void DemoReadKey();

}  // namespace termdemo

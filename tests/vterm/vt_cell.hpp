#pragma once
// A cell of a libvterm screen as the tests compare it, and how a text attribute should
// show: shared by the terminal harness and the fuzzers, so it needs no test framework.
#include <cstdint>

struct VTermScreen;

namespace vtcell {

// Colour of a cell: a palette index 0-255, or one of these.
inline constexpr int kDefaultColour = -1;
inline constexpr int kRgbColour = -2;

struct Cell {
  char32_t ch = U' ';
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool operator==(const Cell&) const = default;
};

// How text attribute `attr` shows: colours 0-7 in the terminal's palette order
// "04261537", foreground 7 and background 0 as the terminal's defaults, 8-15 bold, bit 7
// blinking.
Cell shown_as(std::uint8_t ch, std::uint8_t attr);

// `got` as it is compared with `want`: a blank shows only its background, so its
// foreground, bold and blink are taken from `want`.
inline Cell compared_with(Cell got, const Cell& want) {
  if (want.ch == U' ') {
    got.fg = want.fg;
    got.bold = want.bold;
    got.blink = want.blink;
  }
  return got;
}

// 1-based, column first; a position off the screen reads as a default blank.
Cell cell_at(VTermScreen* screen, int col, int row);

}  // namespace vtcell

/*
 * Turns a libvterm cell, or a character with its text attribute, into the same plain Cell, so that
 * what a screen shows can be compared with what was meant.
 */
#include "vterm/vt_cell.hpp"

#include <vterm.h>

namespace vtcell {

namespace {

int palette_index(const VTermColor& c, bool foreground) {
  // Tested first, because a default colour in libvterm also carries an indexed or RGB type.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return kDefaultColour;
  }
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return kRgbColour;
}

}  // namespace

Cell shown_as(std::uint8_t ch, std::uint8_t attr) {
  // Attribute 0x1E has foreground 6, shown as palette 3, on background 1, shown as 4, bold and not
  // blinking.
  constexpr int kPalette[] = {0, 4, 2, 6, 1, 5, 3, 7};
  const int fg = attr & 7;
  const int bg = (attr >> 4) & 7;
  return Cell{ch, fg == 7 ? kDefaultColour : kPalette[fg], bg == 0 ? kDefaultColour : kPalette[bg],
              (attr & 8) != 0, (attr & 0x80) != 0};
}

Cell cell_at(VTermScreen* screen, int col, int row) {
  VTermScreenCell c{};
  Cell result;
  if (vterm_screen_get_cell(screen, VTermPos{row - 1, col - 1}, &c) == 0) return result;
  result.ch = c.chars[0] == 0 ? U' ' : static_cast<char32_t>(c.chars[0]);
  result.fg = palette_index(c.fg, true);
  result.bg = palette_index(c.bg, false);
  result.bold = c.attrs.bold != 0;
  result.blink = c.attrs.blink != 0;
  return result;
}

}  // namespace vtcell

/*
 * Passes a program's output through a libvterm emulator and reads back what the screen then shows.
 * Bytes are first regrouped into whole UTF-8 sequences, a start left over from one call being kept
 * for the next, and only then written to the emulator in bounded pieces. Callers count columns and
 * rows from 1, while libvterm counts from 0 and takes the row first.
 */
#include "vt_screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <utility>

namespace fuzz {

VtScreen::VtScreen(int cols, int rows) : cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

void VtScreen::feed(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xef\xbf\xbd";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool continuation = b >= 0x80 && b < 0xC0;
    // A byte that does not continue the open character closes it as one replacement, then is
    // judged afresh below: E2 82 41 gives the replacement and 'A'.
    if (needed_ > 0) {
      if (continuation) {
        pending_.push_back(c);
        if (--needed_ == 0) out += std::exchange(pending_, {});
        continue;
      }
      out += kReplacement;
      pending_.clear();
      needed_ = 0;
    }
    if (b < 0x80) {
      out.push_back(c);
    } else if (b >= 0xC2 && b < 0xF5) {
      pending_.push_back(c);
      needed_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    } else {
      out += kReplacement;
    }
  }
  send(out);
}

void VtScreen::send(std::string_view bytes) {
  // The emulator takes a run of text on its stack: long runs go in pieces, as a terminal
  // would read them, each ending between characters, which the emulator needs.
  constexpr std::size_t kPiece = 4096;
  const auto continues = [&bytes](std::size_t at) {
    return at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
  };
  for (std::size_t at = 0; at < bytes.size();) {
    // A piece may pass 4096 by up to three bytes, since feed hands on only whole characters.
    std::size_t end = std::min(at + kPiece, bytes.size());
    while (continues(end)) ++end;
    vterm_input_write(vt_, bytes.data() + at, end - at);
    at = end;
  }
}

void VtScreen::resize(int cols, int rows) {
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
}

VtCell VtScreen::cell(int col, int row) const {
  return vtcell::cell_at(screen_, col, row);
}

bool VtScreen::combined(int col, int row) const {
  VTermScreenCell c{};
  return vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c) != 0 && c.chars[0] != 0 &&
         c.chars[1] != 0;
}

int VtScreen::cursor_col() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string VtScreen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    const char32_t ch = cell(col, row).ch;
    // One byte for each column, so column n is at offset n - 1.
    text.push_back(ch < 127 ? static_cast<char>(ch) : '?');
  }
  return text;
}

}  // namespace fuzz

#pragma once
// A terminal screen emulated by libvterm, without the test framework, for the fuzzers:
// bytes in, each cell's character and rendition out.
#include <cstdint>
#include <string>
#include <string_view>

#include "vt_cell.hpp"

struct VTerm;
struct VTermScreen;

namespace fuzz {

using VtCell = vtcell::Cell;
using vtcell::shown_as;

class VtScreen {
 public:
  VtScreen(int cols, int rows);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // A multi-byte character cut short shows as one replacement character where it was
  // cut, and a byte that begins no character as one of its own, as terminals commonly
  // show them; libvterm itself would show a cut-short character only with the next text,
  // wherever the cursor is by then.
  void feed(std::string_view bytes);
  // As a terminal window resized: what the emulator keeps of its cells is its own affair.
  void resize(int cols, int rows);
  VtCell cell(int col, int row) const;  // 1-based
  // The cell holds combining characters after its first one.
  bool combined(int col, int row) const;
  int cursor_col() const;
  int cursor_row() const;
  std::string row_text(int row) const;

 private:
  void send(std::string_view bytes);

  int cols_;
  std::string pending_;     // the start of a multi-byte character
  std::size_t needed_ = 0;  // its bytes still to come
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace fuzz

#pragma once
// A terminal screen emulated by libvterm: bytes in, each cell's character and rendition
// and the cursor out, and what the terminal says back. The one wrapper of libvterm that the
// pty harness, the fuzzers, the bench and the tools share; no test framework in it.
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vterm/vt_cell.hpp"

struct VTerm;
struct VTermScreen;

namespace vtcell {

// 1-based, column first.
struct Position {
  int col = 1;
  int row = 1;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& p);

class VtScreen {
 public:
  // `answer` receives what the terminal says back, such as a cursor-position report.
  using Answer = std::function<void(const char* bytes, std::size_t len)>;
  VtScreen(int cols, int rows, Answer answer = {});
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  // As a terminal reads them: a character split between two feeds joins up again.
  void feed(std::string_view bytes);
  // A multi-byte character cut short shows as one replacement character where it was
  // cut, and a byte that begins no character as one of its own, as terminals commonly
  // show them; libvterm itself would show a cut-short character only with the next text,
  // wherever the cursor is by then.
  void feed_mending(std::string_view bytes);
  // As a terminal window resized: what the emulator keeps of its cells is its own affair.
  void resize(int cols, int rows);
  // Off: a terminal that takes bytes 128 to 159 as C1 controls and any other byte as one
  // character, instead of decoding UTF-8. Resets the terminal.
  void set_utf8(bool on);

  std::string row_text(int row) const;  // trailing blanks trimmed
  Cell cell(int col, int row) const;
  // The cell holds combining characters after its first one.
  bool combined(int col, int row) const;
  Position cursor() const;
  // As the terminal's cursor-visibility mode has it (shown after a reset).
  bool cursor_visible() const { return cursor_visible_; }
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  std::string rows_dump() const;

  // From now on, the cells that output changes are marked.
  void mark_changed_cells();
  // Marked cells inside and outside the inclusive rectangle, 1-based.
  std::pair<int, int> changed_inside_outside(int left, int top, int right, int bottom) const;

 private:
  static void on_output(const char* bytes, std::size_t len, void* self);
  friend struct DamageHook;
  void send(std::string_view bytes);

  int cols_, rows_;
  Answer answer_;
  std::string pending_;     // feed_mending: the start of a multi-byte character
  std::size_t needed_ = 0;  // its bytes still to come
  std::vector<bool> changed_;
  bool cursor_visible_ = true;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

}  // namespace vtcell

#pragma once
// The shadow of the screen: size, window, cursor, current attribute and the cell grid.
// Pure model: it tells an observer (the renderer) what changed and does no I/O.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "console/codes.hpp"

namespace termdemo::console {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = kDefaultAttr;
  bool operator==(const Cell&) const = default;
};

// Inclusive screen coordinates, from 1.
struct Rect {
  std::uint8_t left = 1, top = 1, right = 1, bottom = 1;
  bool operator==(const Rect&) const = default;
};

class Screen;

class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // A character was placed in the cell (x, y).
  virtual void on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) = 0;
  // The characters of `text` were placed from (x, y) rightwards on that row; unless
  // overridden, this is one on_put per character.
  virtual void on_put_run(const Screen& screen, std::uint8_t x, std::uint8_t y,
                          std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      on_put(screen, static_cast<std::uint8_t>(x + i), y);
    }
  }
  // The cursor moved to the next row, by a line end or a wrap, without scrolling.
  virtual void on_next_row(const Screen& screen) = 0;
  // The window scrolled up one row; the cursor is on its bottom row.
  virtual void on_scroll(const Screen& screen) = 0;
  // The window is about to be cleared: it still holds what it showed until now.
  virtual void before_clear(const Screen&) {}
  // The window was cleared in the current attribute.
  virtual void on_clear(const Screen& screen) = 0;
  // Rows `row` to the window's bottom moved up one row inside the window.
  virtual void on_delete_line(const Screen& screen, std::uint8_t row) = 0;
  // The cursor's row from its column to the window's right was blanked in the current
  // attribute.
  virtual void on_clear_to_end_of_line(const Screen& screen) = 0;
  // Rows `row` to the window's bottom moved down one row inside the window; `row` is blank
  // in the current attribute.
  virtual void on_insert_line(const Screen& screen, std::uint8_t row) = 0;
};

class Screen {
 public:
  Screen(std::uint8_t width, std::uint8_t height);

  void set_observer(ScreenObserver* observer);

  std::uint8_t width() const { return width_; }
  std::uint8_t height() const { return height_; }
  const Rect& window() const { return window_; }
  bool window_is_screen() const { return window_ == Rect{1, 1, width_, height_}; }
  std::uint8_t cursor_x() const { return x_; }
  std::uint8_t cursor_y() const { return y_; }
  std::uint8_t attr() const { return attr_; }
  Cell cell(std::uint8_t x, std::uint8_t y) const {
    const std::size_t i = index(x, y);
    const std::uint16_t row = row_attr_[y - 1];
    return Cell{chars_[i], row == kMixedRow ? attrs_[i] : static_cast<std::uint8_t>(row)};
  }

  // Row `y` as kept, for a reader of whole rows: column x's character at chars[x - 1], its
  // attribute at attrs[x - 1], or `attr` for every cell when `attrs` is null.
  struct RowCells {
    const std::uint8_t* chars;
    const std::uint8_t* attrs;
    std::uint8_t attr;
    std::uint8_t attr_at(int x) const { return attrs == nullptr ? attr : attrs[x - 1]; }
  };
  RowCells row_cells(std::uint8_t y) const {
    const std::size_t i = index(1, y);
    const std::uint16_t row = row_attr_[y - 1];
    if (row == kMixedRow) return {chars_.data() + i, attrs_.data() + i, 0};
    return {chars_.data() + i, nullptr, static_cast<std::uint8_t>(row)};
  }

  void set_attr(std::uint8_t attr) { attr_ = attr; }
  // Start-up only: where the terminal says its cursor is.
  void set_cursor(std::uint8_t x, std::uint8_t y);

  // Console output, byte by byte: line ends, CR, BS, TAB, escape dropped, the rest placed.
  void write(std::string_view bytes) { write(bytes, *observer_); }
  // The same, told to `observer`, the one set: a caller that knows its type calls it
  // directly, not through the interface (console/screen_write.hpp).
  template <typename Observer>
  void write(std::string_view bytes, Observer& observer);
  // The pieces of one write in turn, and a line end after them when `ends_line` says so.
  void write_pieces(std::span<const std::string_view> pieces, bool ends_line = false) {
    write_pieces(pieces, *observer_, ends_line);
  }
  template <typename Observer>
  void write_pieces(std::span<const std::string_view> pieces, Observer& observer,
                    bool ends_line = false);

  void clear_window();
  // False, and nothing changed, when the rectangle does not fit the screen.
  bool set_window(const Rect& window);
  // Window-relative; false, and nothing changed, when outside the window.
  bool go_to(std::uint8_t column, std::uint8_t row);
  void delete_line();
  // The cursor stays in both.
  void clear_to_end_of_line();
  void insert_line();

 private:
  std::size_t index(std::uint8_t x, std::uint8_t y) const {
    return static_cast<std::size_t>(y - 1) * width_ + (x - 1);
  }
  // Places `text`, which holds no byte the screen acts on and ends at the window's right
  // column at the latest.
  template <typename Observer>
  void put_run(std::string_view text, Observer& observer);
  // put_run for a text that fits the rest of the row, when it holds no byte below 32:
  // false, and nothing changed, when it does.
  template <typename Observer>
  bool put_plain_run(std::string_view text, Observer& observer);
  // The usual write to an observer that takes text as it is: one text that ends before the
  // window's right column, in the attribute its row has already, and
  // the line end asked for on a row above the window's bottom. Placed with no call at all;
  // false, and nothing changed, for anything else.
  template <typename Observer>
  bool put_single_text(std::string_view text, Observer& observer, bool ends_line);
  template <typename Observer>
  void write_each_piece(std::span<const std::string_view> pieces, Observer& observer,
                        bool ends_line);
  template <typename Observer>
  void line_end(Observer& observer);
  // Into the cells from the cursor on; the cursor stays.
  void place(std::string_view text);
  void written_on(std::uint8_t row) {
    if (row >= blank_from_) blank_from_ = row + 1;
  }
  void move_rows_up(std::uint8_t from_row);
  // Rows `from_row` to the one above the window's bottom down one row; `from_row` blank.
  void move_rows_down(std::uint8_t from_row);
  // Blanks in the current attribute from the window's left to its right column.
  void blank_rows(std::uint8_t top, std::uint8_t bottom);

  // Columns `from` to `to` of `row` take `attr`; nothing to do when all its cells have it.
  void set_attrs(std::uint8_t row, std::uint8_t from, std::uint8_t to, std::uint8_t attr) {
    if (row_attr_[row - 1] != attr) change_attrs(row, from, to, attr);
  }
  void change_attrs(std::uint8_t row, std::uint8_t from, std::uint8_t to, std::uint8_t attr);
  // The window's columns of row `to` take the attributes of row `from`.
  void copy_attrs(std::uint8_t to, std::uint8_t from);
  // Row `row`'s attributes into the plane, which holds them from now on.
  void split_row(std::uint8_t row);

  std::uint8_t width_, height_;
  Rect window_;
  std::uint8_t x_ = 1, y_ = 1;
  std::uint8_t attr_ = kDefaultAttr;
  // The cell grid, row by row, its characters and attributes apart. Most rows hold one
  // attribute throughout, which is then kept for the row alone and not in the plane, so
  // text written in the row's attribute costs nothing more than its characters.
  static constexpr std::uint16_t kMixedRow = 0x100;
  static constexpr std::uint8_t kTabStop = 8;
  std::vector<std::uint8_t> chars_;
  std::vector<std::uint8_t> attrs_;
  std::vector<std::uint16_t> row_attr_;  // kMixedRow: the row's cells are in `attrs_`
  // Every row from this one down holds blanks only, so a clear leaves them be: a menu
  // cleared again and again fills only its own rows.
  int blank_from_ = 1;
  ScreenObserver* observer_ = nullptr;
};

// Made in screen.cpp; other observer types where their renderer is.
extern template void Screen::write<ScreenObserver>(std::string_view, ScreenObserver&);
extern template void Screen::write_pieces<ScreenObserver>(std::span<const std::string_view>,
                                                          ScreenObserver&, bool);

}  // namespace termdemo::console

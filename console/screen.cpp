/*
 * Keeps an in-memory grid of characters and attributes, and tells one observer about the clears
 * and line operations made on it. Operations on the window or the cursor's row change the cells
 * first and notify afterwards, except that a clear also gives notice beforehand. An attribute is
 * held once per row until a row mixes several, and then cell by cell. A mark below the last row
 * that may hold text lets whole-row clears skip rows already blank.
 */
#include "console/screen.hpp"

#include <algorithm>
#include <cstring>

#include "console/screen_write.hpp"

namespace termdemo::console {

namespace {

// Stands in when no observer is set, so `observer_` is never null and calls through it need no
// test.
class NullObserver final : public ScreenObserver {
 public:
  void on_put(const Screen&, std::uint8_t, std::uint8_t) override {}
  void on_next_row(const Screen&) override {}
  void on_scroll(const Screen&) override {}
  void on_clear(const Screen&) override {}
  void on_delete_line(const Screen&, std::uint8_t) override {}
  void on_clear_to_end_of_line(const Screen&) override {}
  void on_insert_line(const Screen&, std::uint8_t) override {}
};
NullObserver null_observer;

}  // namespace

template void Screen::write<ScreenObserver>(std::string_view, ScreenObserver&);
template void Screen::write_pieces<ScreenObserver>(std::span<const std::string_view>,
                                                   ScreenObserver&, bool);

// The screen keeps only the pointer: the observer must outlive its use here, or be replaced first.
void Screen::set_observer(ScreenObserver* observer) {
  observer_ = observer ? observer : &null_observer;
}

Screen::Screen(std::uint8_t width, std::uint8_t height)
    : width_(width),
      height_(height),
      window_{1, 1, width, height},
      chars_(static_cast<std::size_t>(width) * height, ' '),
      attrs_(static_cast<std::size_t>(width) * height, kDefaultAttr),
      row_attr_(height, kDefaultAttr),
      observer_(&null_observer) {}

// Clamps to the screen and ignores the window, while writing counts its room from the window's
// right column.
void Screen::set_cursor(std::uint8_t x, std::uint8_t y) {
  x_ = std::clamp<std::uint8_t>(x, 1, width_);
  y_ = std::clamp<std::uint8_t>(y, 1, height_);
}

void Screen::split_row(std::uint8_t row) {
  std::uint16_t& one = row_attr_[row - 1];
  // A mixed row's plane is already current; filling it again would wipe its attributes.
  if (one == kMixedRow) return;
  std::memset(attrs_.data() + index(1, row), one, width_);
  one = kMixedRow;
}

void Screen::change_attrs(std::uint8_t row, std::uint8_t from, std::uint8_t to, std::uint8_t attr) {
  // The plane is left stale here, which is harmless: it is read only for rows marked mixed.
  if (from == 1 && to == width_) {
    row_attr_[row - 1] = attr;
    return;
  }
  split_row(row);
  std::memset(attrs_.data() + index(from, row), attr, static_cast<std::size_t>(to - from) + 1);
}

void Screen::copy_attrs(std::uint8_t to, std::uint8_t from) {
  const std::uint16_t source = row_attr_[from - 1];
  if (source != kMixedRow) {
    set_attrs(to, window_.left, window_.right, static_cast<std::uint8_t>(source));
    return;
  }
  const std::size_t at = index(window_.left, to);
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  // A whole row is copied over: what it held does not matter.
  if (span == width_) {
    row_attr_[to - 1] = kMixedRow;
  } else {
    split_row(to);
  }
  std::memcpy(attrs_.data() + at, attrs_.data() + index(window_.left, from), span);
}

void Screen::move_rows_up(std::uint8_t from_row) {
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  for (std::uint8_t row = from_row; row < window_.bottom; ++row) {
    const std::size_t to = index(window_.left, row);
    // One `width_` further on is the same column a row below. The span is at most one row, so the
    // two ranges never overlap.
    std::memcpy(chars_.data() + to, chars_.data() + to + width_, span);
    copy_attrs(row, static_cast<std::uint8_t>(row + 1));
  }
  blank_rows(window_.bottom, window_.bottom);
}

void Screen::move_rows_down(std::uint8_t from_row) {
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  // Bottom first, so each row is read before it is overwritten.
  for (std::uint8_t row = window_.bottom; row > from_row; --row) {
    const std::size_t to = index(window_.left, row);
    std::memcpy(chars_.data() + to, chars_.data() + to - width_, span);
    copy_attrs(row, static_cast<std::uint8_t>(row - 1));
  }
  // Text may have moved below `blank_from_`: with text down to row 5 the mark is 6, and row 5
  // moved to row 6 would be missed by a later clear.
  written_on(window_.bottom);
  blank_rows(from_row, from_row);
}

void Screen::blank_rows(std::uint8_t top, std::uint8_t bottom) {
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  if (span == width_) {
    // Whole rows lie end to end, and each is in one attribute.
    const int last = std::min<int>(bottom, blank_from_ - 1);
    if (last >= top) {
      std::memset(chars_.data() + index(1, top), ' ',
                  static_cast<std::size_t>(last - top + 1) * width_);
    }
    // The mark may drop only when the blanked rows reach it; otherwise text could remain between
    // them and it.
    if (bottom + 1 >= blank_from_) blank_from_ = std::min<int>(blank_from_, top);
    std::fill(row_attr_.begin() + (top - 1), row_attr_.begin() + bottom, attr_);
    return;
  }
  // An int counter: an 8-bit one never passes a bottom row of 255.
  for (int row = top; row <= bottom; ++row) {
    const auto y = static_cast<std::uint8_t>(row);
    // `blank_from_` stays as it is, since columns outside the window may still hold text.
    std::memset(chars_.data() + index(window_.left, y), ' ', span);
    set_attrs(y, window_.left, window_.right, attr_);
  }
}

void Screen::clear_window() {
  observer_->before_clear(*this);
  blank_rows(window_.top, window_.bottom);
  x_ = window_.left;
  y_ = window_.top;
  observer_->on_clear(*this);
}

bool Screen::set_window(const Rect& w) {
  if (w.left < 1 || w.top < 1 || w.left > w.right || w.right > width_ || w.top > w.bottom ||
      w.bottom > height_) {
    return false;
  }
  window_ = w;
  x_ = w.left;
  y_ = w.top;
  return true;
}

bool Screen::go_to(std::uint8_t column, std::uint8_t row) {
  if (column < 1 || row < 1 || column > window_.right - window_.left + 1 ||
      row > window_.bottom - window_.top + 1) {
    return false;
  }
  // Column 1 is the window's left edge: with `left` at 10, column 3 gives x 12.
  x_ = window_.left + column - 1;
  y_ = window_.top + row - 1;
  return true;
}

void Screen::delete_line() {
  // On the window's bottom row nothing moves, and that row is just blanked.
  move_rows_up(y_);
  observer_->on_delete_line(*this, y_);
}

void Screen::clear_to_end_of_line() {
  std::memset(chars_.data() + index(x_, y_), ' ', static_cast<std::size_t>(window_.right - x_) + 1);
  set_attrs(y_, x_, window_.right, attr_);
  observer_->on_clear_to_end_of_line(*this);
}

void Screen::insert_line() {
  move_rows_down(y_);
  observer_->on_insert_line(*this, y_);
}

}  // namespace termdemo::console

#include "screen.hpp"

#include <algorithm>

namespace con {

namespace {

class NullObserver final : public ScreenObserver {
 public:
  void on_put(const Screen&, std::uint8_t, std::uint8_t) override {}
  void on_next_row(const Screen&) override {}
  void on_scroll(const Screen&) override {}
  void on_clear(const Screen&) override {}
  void on_delete_line(const Screen&, std::uint8_t) override {}
};
NullObserver null_observer;

constexpr std::uint8_t kTabStop = 8;

}  // namespace

void Screen::set_observer(ScreenObserver* observer) {
  observer_ = observer ? observer : &null_observer;
}

Screen::Screen(std::uint8_t width, std::uint8_t height)
    : width_(width),
      height_(height),
      window_{1, 1, width, height},
      cells_(static_cast<std::size_t>(width) * height),
      observer_(&null_observer) {}

void Screen::set_cursor(std::uint8_t x, std::uint8_t y) {
  x_ = std::clamp<std::uint8_t>(x, 1, width_);
  y_ = std::clamp<std::uint8_t>(y, 1, height_);
}

void Screen::write(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<std::uint8_t>(c);
    switch (byte) {
      case '\n':
        line_end();
        break;
      case '\r':
        x_ = window_.left;
        break;
      case '\b':
        if (x_ > 1) --x_;
        break;
      case '\t': {
        // Tab stops every 8 columns from the window's left column; the blanks wrap.
        const int column = x_ - window_.left;
        const int blanks = column >= 0 ? kTabStop - column % kTabStop : 1;
        for (int i = 0; i < blanks; ++i) put(' ');
        break;
      }
      case 27:
        // The program's texts hold no control sequences; an Escape is never shown.
        break;
      default:
        put(byte);
        break;
    }
  }
}

void Screen::put(std::uint8_t ch) {
  cells_[index(x_, y_)] = Cell{ch, attr_};
  observer_->on_put(*this, x_, y_);
  if (x_ == window_.right) {
    line_end();
  } else {
    ++x_;
  }
}

void Screen::line_end() {
  x_ = window_.left;
  if (y_ < window_.bottom) {
    ++y_;
    observer_->on_next_row(*this);
    return;
  }
  move_rows_up(window_.top);
  observer_->on_scroll(*this);
}

void Screen::move_rows_up(std::uint8_t from_row) {
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  for (std::uint8_t row = from_row; row < window_.bottom; ++row) {
    std::copy_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(window_.left, row + 1)), span,
                cells_.begin() + static_cast<std::ptrdiff_t>(index(window_.left, row)));
  }
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(window_.left, window_.bottom)),
              span, Cell{' ', attr_});
}

void Screen::clear_window() {
  // An int counter: an 8-bit one never passes a bottom row of 255.
  for (int row = window_.top; row <= window_.bottom; ++row) {
    std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(
                                     index(window_.left, static_cast<std::uint8_t>(row))),
                window_.right - window_.left + 1, Cell{' ', attr_});
  }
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
  x_ = window_.left + column - 1;
  y_ = window_.top + row - 1;
  return true;
}

void Screen::delete_line() {
  move_rows_up(y_);
  observer_->on_delete_line(*this, y_);
}

}  // namespace con

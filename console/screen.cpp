#include "console/screen.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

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

// Bytes the screen acts on rather than places.
constexpr bool acts_on(std::uint8_t byte) {
  return byte == kLineFeed || byte == kCarriageReturn || byte == kBackspace || byte == kTab ||
         byte == kEscape;
}

// Eight bytes at a time: only a byte below 32 can be one the screen acts on. The lowest
// flag marks the first such byte exactly; flags above it may come from borrows.
constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t below_32(std::uint64_t word) {
  return (word - kOnes * 32) & ~word & kOnes * 0x80;
}

std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// How many bytes from the start of `bytes` are placed as they are.
std::size_t placed_run(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (n + 8 <= size) {
      const std::uint64_t flags = below_32(load_word(bytes.data() + n));
      if (flags == 0) {
        n += 8;
        continue;
      }
      n += static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      if (acts_on(static_cast<std::uint8_t>(bytes[n]))) return n;
      ++n;  // another control byte, placed like any other
    }
    if (n < size && size >= 8) {
      // The last few bytes, as the top of the last eight; the bytes below them read as
      // 255, which is placed.
      const std::size_t rest = size - n;
      const std::uint64_t word = (load_word(bytes.data() + size - 8) >> (8 * (8 - rest))) |
                                 (~std::uint64_t{0} << (8 * rest));
      const std::uint64_t flags = below_32(word);
      if (flags == 0) return size;
      n += static_cast<std::size_t>(std::countr_zero(flags)) / 8;
      if (acts_on(static_cast<std::uint8_t>(bytes[n]))) return n;
      ++n;
    }
  }
  while (n < size && !acts_on(static_cast<std::uint8_t>(bytes[n]))) ++n;
  return n;
}

}  // namespace

void Screen::set_observer(ScreenObserver* observer) {
  observer_ = observer ? observer : &null_observer;
}

Screen::Screen(std::uint8_t width, std::uint8_t height)
    : width_(width),
      height_(height),
      window_{1, 1, width, height},
      chars_(static_cast<std::size_t>(width) * height, ' '),
      attrs_(static_cast<std::size_t>(width) * height, kDefaultAttr),
      observer_(&null_observer) {}

void Screen::set_cursor(std::uint8_t x, std::uint8_t y) {
  x_ = std::clamp<std::uint8_t>(x, 1, width_);
  y_ = std::clamp<std::uint8_t>(y, 1, height_);
}

void Screen::write(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    if (!acts_on(static_cast<std::uint8_t>(*at))) {
      // The cursor never stands right of the window: there is room for this byte at least.
      const std::size_t room = static_cast<std::size_t>(window_.right - x_) + 1;
      const auto left = static_cast<std::size_t>(end - at);
      const std::size_t run = placed_run(std::string_view(at, std::min(room, left)));
      put_run(std::string_view(at, run));
      at += run;
      continue;
    }
    switch (static_cast<std::uint8_t>(*at++)) {
      case kLineFeed:
        line_end();
        break;
      case kCarriageReturn:
        x_ = window_.left;
        break;
      case kBackspace:
        // Not past the window's left column: the cursor never leaves the window.
        if (x_ > window_.left) --x_;
        break;
      case kTab: {
        // Tab stops every 8 columns from the window's left column; the blanks wrap.
        const int blanks = kTabStop - (x_ - window_.left) % kTabStop;
        for (int i = 0; i < blanks; ++i) put_run(" ");
        break;
      }
      default:
        // An Escape: the program's texts hold no control sequences, and it is never shown.
        break;
    }
  }
}

void Screen::put_run(std::string_view text) {
  const std::size_t at = index(x_, y_);
  std::memcpy(chars_.data() + at, text.data(), text.size());
  std::memset(attrs_.data() + at, attr_, text.size());
  observer_->on_put_run(*this, x_, y_, text);
  if (x_ + text.size() - 1 == window_.right) {
    line_end();
  } else {
    x_ = static_cast<std::uint8_t>(x_ + text.size());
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
    const std::size_t to = index(window_.left, row);
    const std::size_t from = to + width_;
    std::memcpy(chars_.data() + to, chars_.data() + from, span);
    std::memcpy(attrs_.data() + to, attrs_.data() + from, span);
  }
  blank_rows(window_.bottom, window_.bottom);
}

void Screen::blank_rows(std::uint8_t top, std::uint8_t bottom) {
  const std::size_t span = static_cast<std::size_t>(window_.right - window_.left) + 1;
  if (span == width_) {
    // Whole rows lie end to end.
    const std::size_t at = index(1, top);
    const std::size_t count = static_cast<std::size_t>(bottom - top + 1) * width_;
    std::memset(chars_.data() + at, ' ', count);
    std::memset(attrs_.data() + at, attr_, count);
    return;
  }
  // An int counter: an 8-bit one never passes a bottom row of 255.
  for (int row = top; row <= bottom; ++row) {
    const std::size_t at = index(window_.left, static_cast<std::uint8_t>(row));
    std::memset(chars_.data() + at, ' ', span);
    std::memset(attrs_.data() + at, attr_, span);
  }
}

void Screen::clear_window() {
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
  x_ = window_.left + column - 1;
  y_ = window_.top + row - 1;
  return true;
}

void Screen::delete_line() {
  move_rows_up(y_);
  observer_->on_delete_line(*this, y_);
}

}  // namespace con

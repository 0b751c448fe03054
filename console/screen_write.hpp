#pragma once
// Console output through the screen, for the observer type the caller names: with a final
// renderer its calls are direct, one text run and one line end per line of output.
#include <algorithm>
#include <cstring>

#include "console/scan.hpp"
#include "console/screen.hpp"

namespace termdemo::console {

template <typename Observer>
void Screen::write(std::string_view bytes, Observer& observer) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at != end) {
    if (!acts_on(static_cast<std::uint8_t>(*at))) {
      // The cursor never stands right of the window: there is room for this byte at least.
      const std::size_t room = static_cast<std::size_t>(window_.right - x_) + 1;
      const auto left = static_cast<std::size_t>(end - at);
      const std::size_t run = placed_run(std::string_view(at, std::min(room, left)));
      put_run(std::string_view(at, run), observer);
      at += run;
      continue;
    }
    switch (static_cast<std::uint8_t>(*at++)) {
      case kLineFeed:
        line_end(observer);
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
        for (int i = 0; i < blanks; ++i) put_run(" ", observer);
        break;
      }
      default:
        // An Escape: the program's texts hold no control sequences, and it is never shown.
        break;
    }
  }
}

inline void Screen::place(std::string_view text) {
  std::memcpy(chars_.data() + index(x_, y_), text.data(), text.size());
  written_on(y_);
  set_attrs(y_, x_, static_cast<std::uint8_t>(x_ + text.size() - 1), attr_);
}

template <typename Observer>
inline void Screen::put_run(std::string_view text, Observer& observer) {
  // Taken before the cells change: a store of a byte may change any byte, to the compiler.
  const std::uint8_t x = x_, y = y_;
  const bool wraps = x + text.size() - 1 == window_.right;
  place(text);
  observer.on_put_run(*this, x, y, text);
  if (wraps) {
    line_end(observer);
  } else {
    x_ = static_cast<std::uint8_t>(x + text.size());
  }
}

template <typename Observer>
bool Screen::put_plain_run(std::string_view text, Observer& observer) {
  const std::uint8_t x = x_, y = y_;
  char* const cells = reinterpret_cast<char*>(chars_.data() + index(x, y));
  // An observer that keeps text as it is (the plain renderer) takes it in the same copy.
  if constexpr (requires { observer.room(text.size()); }) {
    if (!copy_if_plain(text, cells, observer.room(text.size()))) return false;
    observer.take(text.size());
  } else {
    if (!copy_if_plain(text, cells)) return false;
  }
  written_on(y);
  set_attrs(y, x, static_cast<std::uint8_t>(x + text.size() - 1), attr_);
  if constexpr (!requires { observer.room(text.size()); }) {
    observer.on_put_run(*this, x, y, text);
  }
  if (x + text.size() - 1 == window_.right) {
    line_end(observer);
  } else {
    x_ = static_cast<std::uint8_t>(x + text.size());
  }
  return true;
}

template <typename Observer>
void Screen::line_end(Observer& observer) {
  x_ = window_.left;
  if (y_ < window_.bottom) {
    ++y_;
    observer.on_next_row(*this);
    return;
  }
  move_rows_up(window_.top);
  observer.on_scroll(*this);
}

template <typename Observer>
[[gnu::always_inline]] inline bool Screen::put_single_text(std::string_view text,
                                                           Observer& observer, bool ends_line) {
  const std::uint8_t x = x_, y = y_;
  const std::size_t size = text.size();
  if (size == 0 || x + size > window_.right || row_attr_[y - 1] != attr_ ||
      (ends_line && y >= window_.bottom)) {
    return false;
  }
  // Room for the line end too: the text and it go in without another test.
  char* const out = observer.free_room(size + 1);
  if (out == nullptr) return false;
  if (!copy_if_plain(text, reinterpret_cast<char*>(chars_.data() + index(x, y)), out)) {
    return false;
  }
  written_on(y);
  if (ends_line) {
    out[size] = kLineFeed;
    observer.take(size + 1);
    x_ = window_.left;
    y_ = static_cast<std::uint8_t>(y + 1);
  } else {
    observer.take(size);
    x_ = static_cast<std::uint8_t>(x + size);
  }
  return true;
}

template <typename Observer>
void Screen::write_pieces(std::span<const std::string_view> pieces, Observer& observer,
                          bool ends_line) {
  if constexpr (requires { observer.free_room(1); }) {
    if (pieces.size() == 1 && put_single_text(pieces.front(), observer, ends_line)) return;
  }
  write_each_piece(pieces, observer, ends_line);
}

// Out of line, so that the short way above needs no registers saved.
template <typename Observer>
[[gnu::noinline]] void Screen::write_each_piece(std::span<const std::string_view> pieces,
                                                Observer& observer, bool ends_line) {
  for (const std::string_view piece : pieces) {
    // Most pieces are a text that fits the rest of its row, or a line end.
    const std::size_t room = static_cast<std::size_t>(window_.right - x_) + 1;
    if (piece.size() <= room && !piece.empty() && put_plain_run(piece, observer)) continue;
    if (piece.size() == 1 && piece.front() == kLineFeed) {
      line_end(observer);
    } else {
      write(piece, observer);
    }
  }
  if (ends_line) line_end(observer);
}

}  // namespace termdemo::console

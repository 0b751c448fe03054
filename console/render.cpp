#include "console/render.hpp"

#include <algorithm>

#include "termdemo/number_text.hpp"

// Every sequence the ANSI renderer sends:
//   ESC [ row ; col H   cursor position (ESC [ row H for column 1, ESC [ H for the corner)
//   CR, CR LF, LF, BS   short cursor moves when the terminal cursor is known to allow them
//   ESC [ n ; ... m     select graphic rendition: 1/22 bold, 5/25 blink, 30-37/39 foreground,
//                       40-47/49 background
//   ESC [ 2 J           erase the whole screen (in the current background)
//   ESC [ n X           erase n characters from the cursor: rows of a smaller window, and
//                       the blank end of a row redrawn there
//   ESC [ M             delete the cursor's line, for a window as wide as the terminal
//   ESC [ t ; b r       scrolling region for such a window when it is not the terminal's
//   ESC [ r             full height, set and reset around the one move (both home the cursor)
//   LF on the bottom row of the screen or of that region scrolls it.
//   A window narrower than the terminal scrolls and deletes lines by redrawing its cells.
//   A redraw of the whole screen begins ESC [ r, ESC [ 0 m, ESC [ 2 J.

namespace con {

namespace {

// Attribute colour n is the terminal's palette colour at place n of this string.
constexpr char kPalette[] = "04261537";

void append_number(std::string& out, unsigned value) {
  char digits[10];
  out.append(digits, rt::put_decimal(digits, value));
}

unsigned foreground_code(std::uint8_t attr) {
  const unsigned colour = attr & 7;
  return colour == 7 ? 39 : 30 + static_cast<unsigned>(kPalette[colour] - '0');
}

unsigned background_code(std::uint8_t attr) {
  const unsigned colour = (attr >> 4) & 7;
  return colour == 0 ? 49 : 40 + static_cast<unsigned>(kPalette[colour] - '0');
}

// Below this many blanks, writing them is no longer than the erase sequence.
constexpr int kEraseWorthIt = 5;

// A blank on the default background looks like a cell the terminal has erased.
bool looks_erased(const Cell& cell) {
  return cell.ch == ' ' && (cell.attr & 0x70) == 0;
}

bool is_printable_ascii(std::uint8_t byte) {
  return byte >= 32 && byte < 127;
}
bool is_continuation(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xC0;
}

}  // namespace

char* put_cursor_position(char* out, std::uint8_t x, std::uint8_t y) {
  *out++ = '\x1b';
  *out++ = '[';
  if (x != 1 || y != 1) out = rt::put_decimal(out, y);
  if (x != 1) {
    *out++ = ';';
    out = rt::put_decimal(out, x);
  }
  *out++ = 'H';
  return out;
}

std::string sgr_change(std::uint8_t from, std::uint8_t to) {
  std::string params;
  auto add = [&params](unsigned code) {
    if (!params.empty()) params.push_back(';');
    append_number(params, code);
  };
  if ((from & 8) != (to & 8)) add(to & 8 ? 1 : 22);
  if ((from & 0x80) != (to & 0x80)) add(to & 0x80 ? 5 : 25);
  if (foreground_code(from) != foreground_code(to)) add(foreground_code(to));
  if (background_code(from) != background_code(to)) add(background_code(to));
  if (params.empty()) return params;
  return "\x1b[" + params + "m";
}

void AnsiRenderer::show_attr(std::uint8_t attr) {
  if (attr == shown_attr_) return;
  out_ += sgr_change(shown_attr_, attr);
  shown_attr_ = attr;
}

void AnsiRenderer::move_to(std::uint8_t x, std::uint8_t y) {
  if (tx_ == x && ty_ == y) return;
  after_high_byte_ = false;
  if (ty_ == y && x == 1) {
    out_.push_back('\r');
  } else if (ty_ && *ty_ + 1 == y && x == 1) {
    out_ += "\r\n";
  } else if (tx_ && ty_ == y && *tx_ > x && *tx_ - x <= 3) {
    out_.append(*tx_ - x, '\b');
  } else if (tx_ == x && ty_ && *ty_ + 1 == y) {
    out_.push_back('\n');
  } else {
    char sequence[kCursorPositionSize];
    out_.append(sequence, put_cursor_position(sequence, x, y));
  }
  tx_ = x;
  ty_ = y;
}

void AnsiRenderer::send_cell(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  const Cell& cell = screen.cell(x, y);
  // The rest of a multi-byte character follows its first byte with no move between.
  const bool continues =
      after_high_byte_ && is_continuation(cell.ch) && y == high_y_ && x == high_x_ + 1;
  if (!continues) move_to(x, y);
  show_attr(cell.attr);
  out_.push_back(static_cast<char>(cell.ch));
  if (is_printable_ascii(cell.ch)) {
    after_high_byte_ = false;
    // In the last column the terminal holds a pending wrap: only the row is certain.
    if (x == screen.width()) {
      tx_.reset();
    } else {
      tx_ = x + 1;
    }
    ty_ = y;
  } else {
    // Control and high bytes: the terminal shows what it shows for them.
    after_high_byte_ = cell.ch >= 0x80;
    high_x_ = x;
    high_y_ = y;
    tx_.reset();
    ty_.reset();
  }
}

void AnsiRenderer::on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  send_cell(screen, x, y);
}

void AnsiRenderer::on_put_run(const Screen& screen, std::uint8_t x, std::uint8_t y,
                              std::string_view text) {
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return is_printable_ascii(static_cast<std::uint8_t>(c)); })) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      send_cell(screen, static_cast<std::uint8_t>(x + i), y);
    }
    return;
  }
  // What send_cell does for each, at once: the run is in one attribute, and each
  // character leaves the terminal cursor right after it.
  move_to(x, y);
  show_attr(screen.cell(x, y).attr);
  out_.append(text);
  after_high_byte_ = false;
  const std::size_t last = x + text.size() - 1;
  if (last == screen.width()) {
    tx_.reset();
  } else {
    tx_ = static_cast<std::uint8_t>(last + 1);
  }
  ty_ = y;
}

void AnsiRenderer::redraw_row(const Screen& screen, std::uint8_t row) {
  const Rect& w = screen.window();
  // The blank end of the row, in one attribute, is erased rather than written.
  const Cell last = screen.cell(w.right, row);
  int end = w.right;
  if (last.ch == ' ') {
    while (end >= w.left && screen.cell(static_cast<std::uint8_t>(end), row) == last) --end;
  }
  const int blanks = w.right - end;
  if (blanks < kEraseWorthIt) end = w.right;
  // Int counters throughout: an 8-bit one never passes a row or column of 255.
  for (int x = w.left; x <= end; ++x) send_cell(screen, static_cast<std::uint8_t>(x), row);
  if (end == w.right) return;
  move_to(static_cast<std::uint8_t>(end + 1), row);
  show_attr(last.attr);
  out_ += "\x1b[";
  append_number(out_, static_cast<unsigned>(blanks));
  out_.push_back('X');
}

void AnsiRenderer::redraw_rows(const Screen& screen, std::uint8_t from_row) {
  for (int row = from_row; row <= screen.window().bottom; ++row) {
    redraw_row(screen, static_cast<std::uint8_t>(row));
  }
}

void AnsiRenderer::redraw(const Screen& screen) {
  // No region, the default rendition, and every cell erased in it; the region reset
  // homes the cursor.
  out_.assign("\x1b[r\x1b[0m\x1b[2J");
  shown_attr_ = Screen::kDefaultAttr;
  tx_ = 1;
  ty_ = 1;
  after_high_byte_ = false;
  const int width = screen.width();
  for (int y = 1; y <= screen.height(); ++y) {
    const auto row = static_cast<std::uint8_t>(y);
    for (int x = 1; x <= width; ++x) {
      if (!looks_erased(screen.cell(static_cast<std::uint8_t>(x), row))) {
        send_cell(screen, static_cast<std::uint8_t>(x), row);
        continue;
      }
      int end = x;
      while (end < width && looks_erased(screen.cell(static_cast<std::uint8_t>(end + 1), row))) {
        ++end;
      }
      // A short gap between texts is written as blanks where that is no longer than the
      // move over it; the end of a row needs nothing.
      const int gap = end - x + 1;
      if (end < width && gap < kEraseWorthIt && tx_ == x && ty_ == y && (shown_attr_ & 0x70) == 0) {
        out_.append(static_cast<std::size_t>(gap), ' ');
        tx_ = static_cast<std::uint8_t>(end + 1);
        after_high_byte_ = false;
      }
      x = end;
    }
  }
}

bool AnsiRenderer::rows_move_on_terminal(const Screen& screen) const {
  const Rect& w = screen.window();
  // A one-row scrolling region is refused by some terminals; one row is cheap to redraw.
  return w.left == 1 && w.right == screen.width() && !terminal_wider_ && w.top < w.bottom;
}

void AnsiRenderer::move_rows_on_terminal(const Screen& screen, std::uint8_t row,
                                         std::string_view last) {
  const Rect& w = screen.window();
  const bool region = w.top != 1 || w.bottom != screen.height() || terminal_taller_;
  if (region) {
    out_ += "\x1b[";
    append_number(out_, w.top);
    out_.push_back(';');
    append_number(out_, w.bottom);
    out_.push_back('r');
    tx_ = 1;
    ty_ = 1;
  }
  // The terminal fills the freed row in its current background: make that the current one.
  show_attr(screen.attr());
  move_to(1, row);
  out_ += last;
  if (region) {
    out_ += "\x1b[r";
    tx_ = 1;
    ty_ = 1;
  }
}

void AnsiRenderer::on_scroll(const Screen& screen) {
  if (rows_move_on_terminal(screen)) {
    move_rows_on_terminal(screen, screen.window().bottom, "\n");
    return;
  }
  redraw_rows(screen, screen.window().top);
}

void AnsiRenderer::on_clear(const Screen& screen) {
  show_attr(screen.attr());
  if (screen.window_is_screen()) {
    out_ += "\x1b[2J";
    return;
  }
  const Rect& w = screen.window();
  for (int row = w.top; row <= w.bottom; ++row) {
    move_to(w.left, static_cast<std::uint8_t>(row));
    out_ += "\x1b[";
    append_number(out_, w.right - w.left + 1u);
    out_.push_back('X');
  }
}

void AnsiRenderer::on_delete_line(const Screen& screen, std::uint8_t row) {
  if (rows_move_on_terminal(screen)) {
    move_rows_on_terminal(screen, row, "\x1b[M");
    return;
  }
  redraw_rows(screen, row);
}

void PlainRenderer::on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  out_.push_back(static_cast<char>(screen.cell(x, y).ch));
}

void PlainRenderer::append_row(const Screen& screen, std::uint8_t row) {
  const Rect& w = screen.window();
  for (int x = w.left; x <= w.right; ++x) {
    out_.push_back(static_cast<char>(screen.cell(static_cast<std::uint8_t>(x), row).ch));
  }
}

void PlainRenderer::on_scroll(const Screen& screen) {
  if (screen.window_is_screen()) {
    out_ += "\n\r";
    return;
  }
  // A smaller window cannot scroll a file: the moved rows are written again.
  const Rect& w = screen.window();
  out_.push_back('\n');
  for (int row = w.top; row <= w.bottom; ++row) {
    append_row(screen, static_cast<std::uint8_t>(row));
    if (row != w.bottom) out_.push_back('\n');
  }
}

void PlainRenderer::on_clear(const Screen& screen) {
  if (screen.window_is_screen()) return;
  const Rect& w = screen.window();
  for (int row = w.top; row <= w.bottom; ++row) {
    if (row != w.top) out_.push_back('\n');
    append_row(screen, static_cast<std::uint8_t>(row));
  }
}

}  // namespace con

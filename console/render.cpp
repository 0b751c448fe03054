#include "console/render.hpp"

#include <algorithm>
#include <initializer_list>
#include <span>

#include "console/screen_write.hpp"
#include "termdemo/number_text.hpp"

// Every sequence the ANSI renderer sends, each built by the emitter named after it:
//   CUP      ESC [ row ; col H   cursor position (ESC [ row H for column 1, ESC [ H for the
//                                corner)
//   SGR      ESC [ n ; ... m     select graphic rendition: 0 reset, 1/22 bold, 5/25 blink,
//                                30-37/39 foreground, 40-47/49 background
//   ED       ESC [ 2 J           erase the whole screen (in the current background)
//   ECH      ESC [ n X           erase n characters from the cursor: rows of a smaller
//                                window, and the blank end of a row redrawn there
//   DL       ESC [ M             delete the cursor's line, for a window as wide as the
//                                terminal
//   DECSTBM  ESC [ t ; b r       scrolling region for such a window when it is not the
//            ESC [ r             terminal's full height, set and reset around the one move
//                                (both home the cursor)
//   DSR      ESC [ 6 n           the cursor position question
//   CR, CR LF, LF, BS   short cursor moves when the terminal cursor is known to allow them
//   LF on the bottom row of the screen or of that region scrolls it.
//   A window narrower than the terminal scrolls and deletes lines by redrawing its cells.
//   Start-up sends ESC [ 0 m and ESC [ 6 n in one write, and ESC [ H when no usable answer
//   comes. A redraw of the whole screen begins ESC [ r, ESC [ 0 m, ESC [ 2 J. After a fault
//   the pending bytes go out, then a CUP to the model's cursor.

namespace con {

namespace {

// SGR takes the most parameters.
constexpr std::size_t kMostParameters = 4;
constexpr std::size_t kLongestSequence = 2 + kMostParameters * 11 + 1;

// ESC [, the parameters between semicolons, the final byte; written at `out` without
// allocating. Returns the end.
char* put_csi(char* out, std::span<const unsigned> parameters, char final_byte) {
  *out++ = static_cast<char>(kEscape);
  *out++ = '[';
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != 0) *out++ = ';';
    out = rt::put_decimal(out, parameters[i]);
  }
  *out++ = final_byte;
  return out;
}

// At most kMostParameters.
void csi(std::string& out, std::span<const unsigned> parameters, char final_byte) {
  char sequence[kLongestSequence];
  out.append(sequence, put_csi(sequence, parameters, final_byte));
}

void csi(std::string& out, std::initializer_list<unsigned> parameters, char final_byte) {
  csi(out, std::span<const unsigned>(parameters.begin(), parameters.size()), final_byte);
}

char* put_cup(char* out, std::uint8_t x, std::uint8_t y) {
  if (x != 1) {
    const unsigned row_column[] = {y, x};
    return put_csi(out, row_column, 'H');
  }
  if (y != 1) {
    const unsigned row[] = {y};
    return put_csi(out, row, 'H');
  }
  return put_csi(out, {}, 'H');
}

// ESC [ m would be a reset: no parameters, no sequence.
void sgr(std::string& out, std::span<const unsigned> parameters) {
  if (!parameters.empty()) csi(out, parameters, 'm');
}

void sgr_reset(std::string& out) {
  csi(out, {0}, 'm');
}

void ed_whole_screen(std::string& out) {
  csi(out, {2}, 'J');
}

void ech(std::string& out, unsigned count) {
  csi(out, {count}, 'X');
}

void dl(std::string& out) {
  csi(out, {}, 'M');
}

void decstbm(std::string& out, std::uint8_t top, std::uint8_t bottom) {
  csi(out, {top, bottom}, 'r');
}

void decstbm_reset(std::string& out) {
  csi(out, {}, 'r');
}

void dsr_cursor_position(std::string& out) {
  csi(out, {6}, 'n');
}

unsigned foreground_code(std::uint8_t attr) {
  const std::uint8_t colour = colour_of(attr);
  return colour == kDefaultForeground ? 39 : 30u + kPalette[colour];
}

unsigned background_code(std::uint8_t attr) {
  const std::uint8_t colour = background_of(attr);
  return colour == kDefaultBackground ? 49 : 40u + kPalette[colour];
}

// Below this many blanks, writing them is no longer than the erase sequence.
constexpr int kEraseWorthIt = 5;

// A blank on the default background looks like a cell the terminal has erased.
bool looks_erased(const Cell& cell) {
  return cell.ch == ' ' && background_of(cell.attr) == kDefaultBackground;
}

bool is_printable_ascii(std::uint8_t byte) {
  return byte >= ' ' && byte < kDelete;
}
bool is_continuation(std::uint8_t byte) {
  return byte >= 0x80 && byte < 0xC0;
}

}  // namespace

void cup(std::string& out, std::uint8_t x, std::uint8_t y) {
  char sequence[kLongestSequence];
  out.append(sequence, put_cup(sequence, x, y));
}

void sgr_change(std::string& out, std::uint8_t from, std::uint8_t to) {
  unsigned parameters[kMostParameters];
  std::size_t count = 0;
  if (is_bright(from) != is_bright(to)) parameters[count++] = is_bright(to) ? 1 : 22;
  if (blinks(from) != blinks(to)) parameters[count++] = blinks(to) ? 5 : 25;
  if (foreground_code(from) != foreground_code(to)) parameters[count++] = foreground_code(to);
  if (background_code(from) != background_code(to)) parameters[count++] = background_code(to);
  sgr(out, std::span<const unsigned>(parameters, count));
}

void AnsiRenderer::start() {
  sgr_reset(out_);
  shown_attr_ = kDefaultAttr;
}

std::string AnsiRenderer::cursor_question() {
  std::string question;
  dsr_cursor_position(question);
  return question;
}

void AnsiRenderer::home() {
  cup(out_, 1, 1);
  tx_ = 1;
  ty_ = 1;
}

std::string_view AnsiRenderer::fault_tail(const Screen& screen, TailRoom& room) const {
  static_assert(sizeof(TailRoom) >= sizeof "\x1b[255;255H");
  const char* end = put_cup(room.data(), screen.cursor_x(), screen.cursor_y());
  return {room.data(), static_cast<std::size_t>(end - room.data())};
}

void AnsiRenderer::show_attr(std::uint8_t attr) {
  if (attr == shown_attr_) return;
  sgr_change(out_, shown_attr_, attr);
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
    cup(out_, x, y);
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
  ech(out_, static_cast<unsigned>(blanks));
}

void AnsiRenderer::redraw_rows(const Screen& screen, std::uint8_t from_row) {
  for (int row = from_row; row <= screen.window().bottom; ++row) {
    redraw_row(screen, static_cast<std::uint8_t>(row));
  }
}

void AnsiRenderer::redraw(const Screen& screen) {
  // No region, the default rendition, and every cell erased in it; the region reset
  // homes the cursor.
  out_.clear();
  decstbm_reset(out_);
  sgr_reset(out_);
  ed_whole_screen(out_);
  shown_attr_ = kDefaultAttr;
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
      if (end < width && gap < kEraseWorthIt && tx_ == x && ty_ == y &&
          background_of(shown_attr_) == kDefaultBackground) {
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

void AnsiRenderer::move_rows_on_terminal(const Screen& screen, std::uint8_t row, Emitter last) {
  const Rect& w = screen.window();
  const bool region = w.top != 1 || w.bottom != screen.height() || terminal_taller_;
  if (region) {
    decstbm(out_, w.top, w.bottom);
    tx_ = 1;
    ty_ = 1;
  }
  // The terminal fills the freed row in its current background: make that the current one.
  show_attr(screen.attr());
  move_to(1, row);
  last(out_);
  if (region) {
    decstbm_reset(out_);
    tx_ = 1;
    ty_ = 1;
  }
}

void AnsiRenderer::on_scroll(const Screen& screen) {
  if (rows_move_on_terminal(screen)) {
    move_rows_on_terminal(screen, screen.window().bottom,
                          [](std::string& out) { out.push_back('\n'); });
    return;
  }
  redraw_rows(screen, screen.window().top);
}

void AnsiRenderer::on_clear(const Screen& screen) {
  show_attr(screen.attr());
  if (screen.window_is_screen()) {
    ed_whole_screen(out_);
    return;
  }
  const Rect& w = screen.window();
  for (int row = w.top; row <= w.bottom; ++row) {
    move_to(w.left, static_cast<std::uint8_t>(row));
    ech(out_, w.right - w.left + 1u);
  }
}

void AnsiRenderer::on_delete_line(const Screen& screen, std::uint8_t row) {
  if (rows_move_on_terminal(screen)) {
    move_rows_on_terminal(screen, row, dl);
    return;
  }
  redraw_rows(screen, row);
}

// For callers other than the console's output, which makes its own to have it inline.
template void Screen::write_pieces<PlainRenderer>(std::span<const std::string_view>,
                                                  PlainRenderer&);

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

#include "console/render.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <span>

#include "console/screen_write.hpp"
#include "runtime/number_text.hpp"

// Every sequence the ANSI renderer sends, each built by the emitter named after it:
//   CUP      ESC [ row ; col H   cursor position (ESC [ row H for column 1, ESC [ H for the
//                                corner)
//   SGR      ESC [ n ; ... m     select graphic rendition: 0 reset, 1/22 bold, 5/25 blink,
//                                30-37/39 foreground, 40-47/49 background
//   ED       ESC [ 2 J           erase the whole screen (in the current background)
//   ECH      ESC [ n X           erase n characters from the cursor: rows of a smaller
//                                window, the blank end of a row redrawn there, and the rest
//                                of a row up to the window's right column
//   DL       ESC [ M             delete the cursor's line, for a window as wide as the
//                                terminal
//   IL       ESC [ L             insert a line at the cursor's, for such a window
//   DECTCEM  ESC [ ? 25 l        hide the cursor, once the program asks, at the end of an
//            ESC [ ? 25 h        update; show it again, on every way out and while stopped
//   DECSTBM  ESC [ t ; b r       scrolling region for such a window when it is not the
//            ESC [ r             terminal's full height, set before the first move and kept
//                                for the next ones of the update, reset before it goes out
//                                (both home the cursor)
//   DSR      ESC [ 6 n           the cursor position question
//   CR, CR LF, LF, BS   short cursor moves when the terminal cursor is known to allow them
//   LF on the bottom row of the screen or of that region scrolls it, and is sent for no
//   other move from there.
//   A window narrower than the terminal scrolls and deletes lines by redrawing its cells,
//   once an update: the rows that change are owed, text placed in them is not sent, and
//   they are drawn from the model before the update goes out, before a clear (so what was
//   shown until then reaches the terminal) and before rows of other columns are owed; a
//   redraw of the whole screen draws them anyway. Where the terminal shows owed rows, it
//   moves none of them: the model has moved them already, so they are owed instead.
//   A terminal wider than the model counts as spanned by a window as wide as the model
//   while all it has beyond the model is blank in the default background, as an erase of
//   the whole screen in that background leaves it (nothing is ever drawn there): its rows
//   move there when the row they free is blank in that background too.
//   A terminal smaller than the model gets nothing beyond its last column or row: cells,
//   runs, erases and moves are cut at its edge, rows move only inside it (its last row
//   then redrawn), and the cursor waits at the nearest cell it has.
//   Text goes out as it is: printable ASCII, and the bytes of a well-formed UTF-8 character
//   one right after the other. Any other byte from 127 to 255 goes out as '?': DEL, a byte
//   that begins no character or continues none, and each byte of a character cut short by
//   anything else sent before its last byte (a move, a scrolling region, an attribute, the
//   end of an update). So does a control byte the screen places: no byte of text or echo
//   below 32 reaches the terminal, and NUL sends nothing at all.
//   Start-up sends ESC [ 0 m and ESC [ 6 n in one write, and ESC [ H when no usable answer
//   comes. A redraw of the whole screen begins ESC [ r, ESC [ 0 m, ESC [ 2 J. After a fault
//   the pending bytes go out, then ESC [ r if they leave a region set, and a CUP to the
//   model's cursor; owed rows stay as the terminal last showed them. A program that asks
//   for the default colours at its end gets ESC [ 0 m last, on every way out.

namespace termdemo::console {

namespace {

// SGR takes the most parameters.
constexpr std::size_t kMostParameters = 4;
constexpr std::size_t kLongestSequence = 2 + kMostParameters * 11 + 1;

// ESC [, the parameters between semicolons, the final byte; written at `out` without
// allocating. Returns the end.
char* put_csi(char* out, std::span<const unsigned> parameters, char final_byte) {
  *out++ = static_cast<char>(kEscape);
  *out++ = static_cast<char>(kCsiIntroducer);
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != 0) *out++ = static_cast<char>(kParameterSeparator);
    // Renditions and most rows and columns take one or two digits, and a redraw many.
    const unsigned parameter = parameters[i];
    if (parameter < 10) {
      *out++ = static_cast<char>('0' + parameter);
    } else if (parameter < 100) {
      *out++ = static_cast<char>('0' + parameter / 10);
      *out++ = static_cast<char>('0' + parameter % 10);
    } else {
      out = runtime::put_decimal(out, parameter);
    }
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

void il(std::string& out) {
  csi(out, {}, 'L');
}

// Private parameters, which the other emitters do not take.
constexpr std::string_view kCursorShow = "\x1b[?25h";
constexpr std::string_view kCursorHide = "\x1b[?25l";

void dectcem(std::string& out, bool hidden) {
  out.append(hidden ? kCursorHide : kCursorShow);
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
bool shows_background(std::uint8_t attr) {
  return background_of(attr) != kDefaultBackground;
}

bool looks_erased(std::uint8_t ch, std::uint8_t attr) {
  return ch == ' ' && !shows_background(attr);
}

bool is_printable_ascii(std::uint8_t byte) {
  return byte >= ' ' && byte < kDelete;
}

// A redraw looks at every cell: eight at a step, the high bit of each byte of a word
// marking the cells that end what is being looked for.
constexpr std::uint64_t kEachByte = 0x0101010101010101;
constexpr std::uint64_t kHighBits = 0x8080808080808080;

std::uint64_t load_word(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Exact for each byte: no carry reaches the next.
std::uint64_t nonzero_bytes(std::uint64_t word) {
  return (((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The bytes outside ' ' to '~'.
std::uint64_t unprintable_bytes(std::uint64_t word) {
  const std::uint64_t low = word & ~kHighBits;
  const std::uint64_t below_blank = ~((low | kHighBits) - ' ' * kEachByte);
  const std::uint64_t del = low + kEachByte;  // from DEL, and from 255
  return (word | below_blank | del) & kHighBits;
}

// The first marked byte's place in the word, in memory order.
int first_marked(std::uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return std::countr_zero(marks) / 8;
  } else {
    return std::countl_zero(marks) / 8;
  }
}

// Columns `from` to `to` of a row's characters.
std::string_view row_text(const std::uint8_t* chars, int from, int to) {
  return {reinterpret_cast<const char*>(chars) + (from - 1),
          static_cast<std::size_t>(to - from + 1)};
}

// How many cells of `row` from column `from` to `last` are printable ASCII in `attr`, one
// after the other, and no blank where `blank_ends`.
int run_length(const Screen::RowCells& row, int from, int last, std::uint8_t attr,
               bool blank_ends) {
  const std::uint8_t* chars = row.chars + (from - 1);
  const std::uint8_t* attrs = row.attrs == nullptr ? nullptr : row.attrs + (from - 1);
  const int count = last - from + 1;
  const std::uint64_t blanks = ' ' * kEachByte;
  const std::uint64_t attr_word = attr * kEachByte;
  int n = 0;
  for (; n + 8 <= count; n += 8) {
    const std::uint64_t word = load_word(chars + n);
    std::uint64_t ends = unprintable_bytes(word);
    if (blank_ends) ends |= ~nonzero_bytes(word ^ blanks) & kHighBits;
    if (attrs != nullptr) ends |= nonzero_bytes(load_word(attrs + n) ^ attr_word);
    if (ends != 0) return n + first_marked(ends);
  }
  for (; n < count; ++n) {
    const std::uint8_t ch = chars[n];
    if (!is_printable_ascii(ch) || (blank_ends && ch == ' ') ||
        (attrs != nullptr && attrs[n] != attr)) {
      break;
    }
  }
  return n;
}

// How many cells of `row` from column `from` to `last` look erased, one after the other.
int erased_length(const Screen::RowCells& row, int from, int last) {
  if (row.attrs == nullptr && shows_background(row.attr)) return 0;
  const std::uint8_t* chars = row.chars + (from - 1);
  const std::uint8_t* attrs = row.attrs == nullptr ? nullptr : row.attrs + (from - 1);
  const int count = last - from + 1;
  const std::uint64_t blanks = ' ' * kEachByte;
  const std::uint64_t backgrounds = kBackgroundMask * kEachByte;
  int n = 0;
  for (; n + 8 <= count; n += 8) {
    std::uint64_t ends = nonzero_bytes(load_word(chars + n) ^ blanks);
    if (attrs != nullptr) ends |= nonzero_bytes(load_word(attrs + n) & backgrounds);
    if (ends != 0) return n + first_marked(ends);
  }
  for (; n < count; ++n) {
    if (!looks_erased(chars[n], attrs == nullptr ? row.attr : attrs[n])) break;
  }
  return n;
}

// A terminal shows no glyph for DEL; one that takes 8-bit controls acts on a byte of 128
// to 159 (155 begins a control sequence, 144 a string that swallows what follows, 133
// moves to the next row and scrolls); one that decodes UTF-8 shows a byte that begins or
// continues no character as it likes, or not at all, and may hold the start of one cut
// short until the next text, wherever that goes. A C0 byte acts on it (SO and SI switch
// its character set for good, ENQ makes it type its answerback, BEL rings, FF may clear).
// Each would leave the terminal or its cursor where the model's is not. In their place
// goes one character that every terminal shows in one cell.
constexpr char kStandIn = '?';

// What a UTF-8 lead byte still takes. C2 followed by 128 to 159 would spell a C1 control;
// E0, ED, F0 and F4 narrow their second byte; any byte not here begins no character.
struct Lead {
  std::uint8_t first, last;
  int left;
  std::uint8_t low, high;
};
constexpr Lead kLeads[] = {
    {0xC2, 0xC2, 1, 0xA0, 0xBF}, {0xC3, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 2, 0x80, 0xBF}, {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 3, 0x90, 0xBF}, {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

const Lead* lead_of(std::uint8_t byte) {
  for (const Lead& lead : kLeads) {
    if (byte >= lead.first && byte <= lead.last) return &lead;
  }
  return nullptr;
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
  sgr_reset(out());
  shown_attr_ = kDefaultAttr;
}

std::string AnsiRenderer::cursor_question() {
  std::string question;
  dsr_cursor_position(question);
  return question;
}

void AnsiRenderer::home() {
  cup(out(), 1, 1);
  tx_ = 1;
  ty_ = 1;
}

int AnsiRenderer::shown_columns(const Screen& screen) const {
  const int width = screen.width();
  return terminal_columns_ == 0 ? width : std::min(width, static_cast<int>(terminal_columns_));
}

int AnsiRenderer::shown_rows(const Screen& screen) const {
  const int height = screen.height();
  return terminal_rows_ == 0 ? height : std::min(height, static_cast<int>(terminal_rows_));
}

std::pair<std::uint8_t, std::uint8_t> AnsiRenderer::cursor_shown(const Screen& screen) const {
  return {static_cast<std::uint8_t>(std::min<int>(screen.cursor_x(), shown_columns(screen))),
          static_cast<std::uint8_t>(std::min<int>(screen.cursor_y(), shown_rows(screen)))};
}

int AnsiRenderer::bottom_shown(const Screen& screen) const {
  return std::min<int>(screen.window().bottom, shown_rows(screen));
}

std::string_view AnsiRenderer::fault_tail(const Screen& screen, TailRoom& room) const {
  static_assert(sizeof(TailRoom) >= sizeof "\x1b[r\x1b[255;255H");
  char* end = room.data();
  if (region_) end = put_csi(end, {}, 'r');
  const auto [x, y] = cursor_shown(screen);
  end = put_cup(end, x, y);
  return {room.data(), static_cast<std::size_t>(end - room.data())};
}

void AnsiRenderer::reset_rendition() {
  sgr_reset(out());
  shown_attr_ = kDefaultAttr;
}

std::string_view AnsiRenderer::rendition_reset(TailRoom& room) {
  const unsigned reset[] = {0};
  const char* end = put_csi(room.data(), reset, 'm');
  return {room.data(), static_cast<std::size_t>(end - room.data())};
}

std::string_view AnsiRenderer::cursor_show(TailRoom& room) {
  static_assert(sizeof(TailRoom) >= kCursorShow.size());
  kCursorShow.copy(room.data(), kCursorShow.size());
  return {room.data(), kCursorShow.size()};
}

void AnsiRenderer::show_attr(std::uint8_t attr) {
  if (attr == shown_attr_) return;
  sgr_change(out(), shown_attr_, attr);
  shown_attr_ = attr;
}

std::string& AnsiRenderer::out() {
  close_open_character();
  return out_;
}

// Cut short: each of its bytes goes out as one of its own, in its own cell.
void AnsiRenderer::close_open_character() {
  if (open_.sent == 0) return;
  const auto count = static_cast<std::size_t>(open_.sent);
  out_.replace(out_.size() - count, count, count, kStandIn);
  const int next = open_.x + open_.sent;
  // Past the last column the terminal holds a pending wrap: only the row is certain.
  if (next <= open_.edge) {
    tx_ = static_cast<std::uint8_t>(next);
  } else {
    tx_.reset();
  }
  ty_ = open_.y;
  open_ = {};
}

void AnsiRenderer::prepare_flush(const Screen& screen) {
  close_open_character();
  set_region(std::nullopt);
  pay_rows(screen);
  move_to(cursor_shown(screen));
  if (terminal_cursor_hidden_ == cursor_hidden_) return;
  dectcem(out(), cursor_hidden_);
  terminal_cursor_hidden_ = cursor_hidden_;
}

void AnsiRenderer::move_to(std::uint8_t x, std::uint8_t y) {
  // Where a character cut short leaves the cursor decides the move.
  close_open_character();
  if (tx_ == x && ty_ == y) return;
  std::string& out = this->out();
  // A line feed on a region's bottom row would scroll it.
  const bool down = ty_ && *ty_ + 1 == y && !(region_ && *ty_ == region_->second);
  if (ty_ == y && x == 1) {
    out.push_back('\r');
  } else if (down && x == 1) {
    out += "\r\n";
  } else if (tx_ && ty_ == y && *tx_ > x && *tx_ - x <= 3) {
    out.append(*tx_ - x, '\b');
  } else if (tx_ == x && down) {
    out.push_back('\n');
  } else {
    cup(out, x, y);
  }
  tx_ = x;
  ty_ = y;
}

// Whatever else went into the buffer since the character's last byte has closed it.
bool AnsiRenderer::continues_character(const Cell& cell, std::uint8_t x, std::uint8_t y) const {
  return open_.left > 0 && cell.ch >= open_.low && cell.ch <= open_.high &&
         cell.attr == shown_attr_ && y == open_.y && x == open_.x + open_.sent;
}

void AnsiRenderer::send_cell(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  if (!shown(screen, x, y)) return;
  const Cell cell = screen.cell(x, y);
  if (continues_character(cell, x, y)) {
    out_.push_back(static_cast<char>(cell.ch));
    ++open_.sent;
    open_.low = 0x80;
    open_.high = 0xBF;
    // Whole: it stays as sent, and the terminal shows it as it does.
    if (--open_.left == 0) open_ = {};
    return;
  }
  // As a terminal shows NUL: nothing, the cell as it was and the cursor where it is. Like
  // any other byte before a character's last one, it cuts that character short.
  if (cell.ch == 0) {
    close_open_character();
    return;
  }
  move_to(x, y);
  show_attr(cell.attr);
  if (const Lead* lead = lead_of(cell.ch)) {
    out().push_back(static_cast<char>(cell.ch));
    // A narrower terminal holds its pending wrap at its own last column.
    const auto edge = static_cast<std::uint8_t>(shown_columns(screen));
    open_ = {1, lead->left, lead->low, lead->high, x, y, edge};
    tx_.reset();
    ty_.reset();
    return;
  }
  out().push_back(is_printable_ascii(cell.ch) ? static_cast<char>(cell.ch) : kStandIn);
  cursor_after(screen, x, y);
}

void AnsiRenderer::cursor_after(const Screen& screen, int last, std::uint8_t y) {
  // In the last column the terminal holds a pending wrap: only the row is certain.
  if (last == shown_columns(screen)) {
    tx_.reset();
  } else {
    tx_ = static_cast<std::uint8_t>(last + 1);
  }
  ty_ = y;
}

void AnsiRenderer::on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  if (owes(x, x, y)) {
    // As any byte sent elsewhere would, it ends a character begun.
    close_open_character();
    return;
  }
  send_cell(screen, x, y);
}

void AnsiRenderer::on_put_run(const Screen& screen, std::uint8_t x, std::uint8_t y,
                              std::string_view text) {
  const int room = shown_columns(screen) - x + 1;
  if (y > shown_rows(screen) || room <= 0) return;
  text = text.substr(0, static_cast<std::size_t>(room));
  if (owes(x, x + static_cast<int>(text.size()) - 1, y)) {
    close_open_character();
    return;
  }
  if (!std::all_of(text.begin(), text.end(),
                   [](char c) { return is_printable_ascii(static_cast<std::uint8_t>(c)); })) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      send_cell(screen, static_cast<std::uint8_t>(x + i), y);
    }
    return;
  }
  send_run(screen, x, y, text, screen.cell(x, y).attr);
}

void AnsiRenderer::send_run(const Screen& screen, std::uint8_t x, std::uint8_t y,
                            std::string_view text, std::uint8_t attr) {
  // What send_cell does for each, at once: the run is in one attribute, and each
  // character leaves the terminal cursor right after it.
  move_to(x, y);
  show_attr(attr);
  out_.append(text);
  cursor_after(screen, x + static_cast<int>(text.size()) - 1, y);
}

void AnsiRenderer::redraw_row(const Screen& screen, std::uint8_t row, int left, int right) {
  right = std::min<int>(right, shown_columns(screen));
  if (row > shown_rows(screen) || right < left) return;
  const Screen::RowCells cells = screen.row_cells(row);
  const std::uint8_t* chars = cells.chars;
  // The blank end of the row, in one attribute, is erased rather than written.
  const std::uint8_t last_attr = cells.attr_at(right);
  int end = right;
  if (chars[right - 1] == ' ') {
    while (end >= left && chars[end - 1] == ' ' && cells.attr_at(end) == last_attr) --end;
  }
  const int blanks = right - end;
  if (blanks < kEraseWorthIt) end = right;
  // Int counters throughout: an 8-bit one never passes a row or column of 255.
  for (int x = left; x <= end;) {
    if (!is_printable_ascii(chars[x - 1])) {
      send_cell(screen, static_cast<std::uint8_t>(x++), row);
      continue;
    }
    const std::uint8_t attr = cells.attr_at(x);
    const int to = x + run_length(cells, x + 1, end, attr, false);
    send_run(screen, static_cast<std::uint8_t>(x), row, row_text(chars, x, to), attr);
    x = to + 1;
  }
  if (end == right) return;
  move_to(static_cast<std::uint8_t>(end + 1), row);
  show_attr(last_attr);
  ech(out(), static_cast<unsigned>(blanks));
}

void AnsiRenderer::owe_rows(const Screen& screen, std::uint8_t top) {
  const Rect& w = screen.window();
  // One rectangle: rows of other columns are drawn now.
  if (owed_ && (owed_->left != w.left || owed_->right != w.right)) pay_rows(screen);
  // The character begun there has moved in the model; drawn from it, it is whole again.
  close_open_character();
  if (!owed_) {
    owed_ = Rect{w.left, top, w.right, w.bottom};
    return;
  }
  owed_->top = std::min(owed_->top, top);
  owed_->bottom = std::max(owed_->bottom, w.bottom);
}

void AnsiRenderer::pay_rows(const Screen& screen) {
  if (!owed_) return;
  const Rect owed = *owed_;
  owed_.reset();
  for (int row = owed.top; row <= owed.bottom; ++row) {
    redraw_row(screen, static_cast<std::uint8_t>(row), owed.left, owed.right);
  }
}

void AnsiRenderer::set_region(std::optional<std::pair<std::uint8_t, std::uint8_t>> region) {
  if (region == region_) return;
  if (region) {
    decstbm(out(), region->first, region->second);
  } else {
    decstbm_reset(out());
  }
  region_ = region;
  tx_ = 1;
  ty_ = 1;
}

void AnsiRenderer::draw_erased_row(const Screen& screen, std::uint8_t y, int width) {
  const Screen::RowCells cells = screen.row_cells(y);
  const std::uint8_t* chars = cells.chars;
  for (int x = 1; x <= width;) {
    if (looks_erased(chars[x - 1], cells.attr_at(x))) {
      const int end = x + erased_length(cells, x + 1, width);
      // A short gap between texts is written as blanks where that is no longer than the
      // move over it; the end of a row needs nothing.
      const int gap = end - x + 1;
      if (end < width && gap < kEraseWorthIt && tx_ == x && ty_ == y &&
          !shows_background(shown_attr_)) {
        out().append(static_cast<std::size_t>(gap), ' ');
        tx_ = static_cast<std::uint8_t>(end + 1);
      }
      x = end + 1;
      continue;
    }
    if (!is_printable_ascii(chars[x - 1])) {
      send_cell(screen, static_cast<std::uint8_t>(x++), y);
      continue;
    }
    // A run in one attribute up to a blank that looks erased: those are the gap's.
    const std::uint8_t attr = cells.attr_at(x);
    const bool blank_ends = !shows_background(attr);
    const int to = x + run_length(cells, x + 1, width, attr, blank_ends);
    send_run(screen, static_cast<std::uint8_t>(x), y, row_text(chars, x, to), attr);
    x = to + 1;
  }
}

void AnsiRenderer::redraw(const Screen& screen) {
  // No region, the default rendition, and every cell erased in it; the region reset
  // homes the cursor.
  out_.clear();
  open_ = {};
  owed_.reset();
  region_.reset();
  decstbm_reset(out());
  sgr_reset(out());
  ed_whole_screen(out());
  beyond_blank_ = true;
  shown_attr_ = kDefaultAttr;
  tx_ = 1;
  ty_ = 1;
  // A program that never hid the cursor sends nothing for it.
  if (cursor_hidden_ || terminal_cursor_hidden_ != false) terminal_cursor_hidden_.reset();
  const int width = shown_columns(screen);
  for (int y = 1; y <= shown_rows(screen); ++y) {
    draw_erased_row(screen, static_cast<std::uint8_t>(y), width);
  }
}

bool AnsiRenderer::rows_move_on_terminal(const Screen& screen) const {
  const Rect& w = screen.window();
  // A one-row scrolling region is refused by some terminals; one row is cheap to redraw.
  // A terminal narrower than the model shows the left of every row: moving its rows moves
  // exactly what it shows of them.
  const bool spans = !wider(screen) || (beyond_blank_ && !shows_background(screen.attr()));
  return w.left == 1 && w.right == screen.width() && spans && w.top < bottom_shown(screen);
}

void AnsiRenderer::move_rows_on_terminal(const Screen& screen, std::uint8_t row, Emitter last,
                                         bool refill) {
  const Rect& w = screen.window();
  // A window that goes on below a shorter terminal moves in the rows the terminal has.
  const auto bottom = static_cast<std::uint8_t>(bottom_shown(screen));
  if (w.top != 1 || bottom != screen.height() || taller(screen)) {
    set_region(std::pair{w.top, bottom});
  } else {
    set_region(std::nullopt);
  }
  // The terminal fills the freed row in its current background: make that the current one.
  show_attr(screen.attr());
  move_to(1, row);
  last(out());
  // The terminal brought a blank into its last row; the model has the row from below.
  if (refill && bottom != w.bottom) redraw_row(screen, bottom, w.left, w.right);
}

bool AnsiRenderer::moves_on_terminal(const Screen& screen, std::uint8_t top) const {
  if (!rows_move_on_terminal(screen) || top > bottom_shown(screen)) return false;
  return !owed_ || owed_->bottom < top || owed_->top > bottom_shown(screen);
}

void AnsiRenderer::on_scroll(const Screen& screen) {
  if (moves_on_terminal(screen, screen.window().top)) {
    move_rows_on_terminal(screen, static_cast<std::uint8_t>(bottom_shown(screen)),
                          [](std::string& out) { out.push_back('\n'); });
    return;
  }
  owe_rows(screen, screen.window().top);
}

void AnsiRenderer::on_clear(const Screen& screen) {
  show_attr(screen.attr());
  if (screen.window_is_screen()) {
    ed_whole_screen(out());
    beyond_blank_ = !shows_background(screen.attr());
    return;
  }
  const Rect& w = screen.window();
  const int right = std::min<int>(w.right, shown_columns(screen));
  for (int row = w.top; row <= bottom_shown(screen) && w.left <= right; ++row) {
    move_to(w.left, static_cast<std::uint8_t>(row));
    ech(out(), static_cast<unsigned>(right - w.left + 1));
  }
}

void AnsiRenderer::on_delete_line(const Screen& screen, std::uint8_t row) {
  if (moves_on_terminal(screen, row)) {
    move_rows_on_terminal(screen, row, dl);
    return;
  }
  owe_rows(screen, row);
}

void AnsiRenderer::on_clear_to_end_of_line(const Screen& screen) {
  const int right = std::min<int>(screen.window().right, shown_columns(screen));
  const std::uint8_t x = screen.cursor_x(), y = screen.cursor_y();
  if (y > shown_rows(screen) || x > right || owes(x, right, y)) return;
  // The terminal erases in its current background, and the cursor stays.
  move_to(x, y);
  show_attr(screen.attr());
  ech(out(), static_cast<unsigned>(right - x + 1));
}

void AnsiRenderer::on_insert_line(const Screen& screen, std::uint8_t row) {
  if (moves_on_terminal(screen, row)) {
    move_rows_on_terminal(screen, row, il, false);
    return;
  }
  owe_rows(screen, row);
}

// For callers other than the console's output, which makes its own to have it inline.
template void Screen::write_pieces<PlainRenderer>(std::span<const std::string_view>, PlainRenderer&,
                                                  bool);

void PlainRenderer::grow(std::size_t size) {
  // At once room for what the console holds before it sends (64 KiB) and a write more, so
  // no smaller buffers come first; past that, doubling.
  constexpr std::size_t kFirstRoom = 72 * 1024;
  const std::size_t capacity = std::max({used_ + size, 2 * capacity_, kFirstRoom});
  auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ != 0) std::memcpy(bigger.get(), buffer_.get(), used_);
  buffer_ = std::move(bigger);
  capacity_ = capacity;
}

void PlainRenderer::on_put(const Screen& screen, std::uint8_t x, std::uint8_t y) {
  append(static_cast<char>(screen.cell(x, y).ch));
}

void PlainRenderer::append_row(const Screen& screen, std::uint8_t row) {
  const Rect& w = screen.window();
  char* const to = room(static_cast<std::size_t>(w.right - w.left) + 1);
  for (int x = w.left; x <= w.right; ++x) {
    to[x - w.left] = static_cast<char>(screen.cell(static_cast<std::uint8_t>(x), row).ch);
  }
  take(static_cast<std::size_t>(w.right - w.left) + 1);
}

void PlainRenderer::on_scroll(const Screen& screen) {
  if (screen.window_is_screen()) {
    append("\n\r");
    return;
  }
  // A smaller window cannot scroll a file: the moved rows are written again.
  const Rect& w = screen.window();
  append('\n');
  for (int row = w.top; row <= w.bottom; ++row) {
    append_row(screen, static_cast<std::uint8_t>(row));
    if (row != w.bottom) append('\n');
  }
}

void PlainRenderer::on_clear_to_end_of_line(const Screen& screen) {
  const auto blanks = static_cast<std::size_t>(screen.window().right - screen.cursor_x()) + 1;
  std::memset(room(blanks), ' ', blanks);
  take(blanks);
}

void PlainRenderer::append_window(const Screen& screen) {
  const Rect& w = screen.window();
  for (int row = w.top; row <= w.bottom; ++row) {
    if (row != w.top) append('\n');
    append_row(screen, static_cast<std::uint8_t>(row));
  }
}

}  // namespace termdemo::console

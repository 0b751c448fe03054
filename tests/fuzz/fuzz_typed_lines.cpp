// Fuzzes typed lines on their whole way through the console: bytes arriving with gaps on a
// virtual clock, through the key decoder and the line editor's read loop, the echo and the
// program's own writes through the screen's real output path (write_pieces) and the ANSI
// renderer, whose bytes go out before each wait and pause as the console sends them, into
// libvterm. Checks:
//  - each line read, and whether there was one, equal what the line editor alone makes of
//    the keys the decoder gives, and no line holds NUL, BS, LF, CR or Escape;
//  - after every operation the screen equals a second model given the same bytes through
//    its byte-by-byte path, all of one write, or all of one line's echo, at once: where
//    the bytes are cut does not matter; so do the bytes for output that is no terminal,
//    the same writes given to the plain renderer both ways;
//  - every update sends text, CR, LF, BS, whole UTF-8 characters and the renderer's own
//    sequences only: no typed control byte reaches the terminal;
//  - the terminal's cursor is the model's after every update, and its cells show the model
//    (a control byte as '?') at the first few and at the end.
// Input: screen width, height, window corners, cursor column and row, attribute; then
// records: typed bytes (0xFF n is a gap of n ms, 0xFF 0xFF the byte 0xFF), a write of
// pieces, a line read, GotoXY, an attribute, ClearWindow.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "fuzz_report.hpp"
#include "screen_shape.hpp"
#include "shown_cell.hpp"
#include "support/escaped.hpp"
#include "support/sent_bytes.hpp"
#include "support/timeline_source.hpp"
#include "vterm/vt_screen.hpp"

namespace {

[[noreturn]] void fail(const std::string& what, std::size_t op) {
  fuzz::fail("fuzz_typed_lines", what + " (operation " + std::to_string(op) + ")");
}

using fuzz::coordinate;
using fuzz::log;
using fuzz::size_from;
using fuzz::verbose;
using testsupport::Arrival;
using testsupport::escaped;
using testsupport::TimelineSource;

constexpr std::uint8_t kGap = 0xFF;

// The input, read from the front.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool done() const { return at_ == end_; }
  std::uint8_t byte() { return at_ == end_ ? 0 : *at_++; }
  std::string bytes(std::size_t n) {
    n = std::min(n, static_cast<std::size_t>(end_ - at_));
    std::string out(reinterpret_cast<const char*>(at_), n);
    at_ += n;
    return out;
  }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

struct Op {
  enum Kind { kWrite, kRead, kGoto, kAttr, kClear } kind;
  std::vector<std::string> pieces;  // kWrite
  std::uint8_t a = 0, b = 0;        // kGoto column and row, kAttr attribute
};

// The pieces of one write, as the runtime hands over a write's items: texts of any bytes,
// line ends, now and then one longer than a row.
std::vector<std::string> pieces_from(Reader& in) {
  std::vector<std::string> pieces(in.byte() % 6);
  for (std::string& piece : pieces) {
    const std::uint8_t kind = in.byte();
    if (kind % 4 == 0) {
      piece = "\n";
    } else {
      piece = in.bytes(kind % 4 == 3 ? in.byte() + 40u : in.byte() % 40u);
    }
  }
  return pieces;
}

// What the line editor alone makes of the keys: each line with the echo of its keys. The
// last holds what came after the last line end; it is a line only if it holds something.
struct Typed {
  std::string line, echo;
};

std::vector<Typed> lines_alone(const std::vector<Arrival>& timeline) {
  TimelineSource source(timeline);
  con::Keyboard keyboard(source);
  con::LineEditor editor;
  std::vector<Typed> lines(1);
  while (const auto key = keyboard.next_key()) {
    if (editor.feed(*key, lines.back().echo)) {
      lines.back().line = editor.take();
      lines.emplace_back();
    }
  }
  lines.back().line = editor.take();
  return lines;
}

// The console's byte source: what is held goes out before it waits or pauses.
class SendingSource final : public con::ByteSource {
 public:
  SendingSource(std::vector<Arrival> timeline, std::function<void()> send)
      : source_(std::move(timeline)), send_(std::move(send)) {}
  bool wait_byte(std::uint8_t& byte) override {
    if (source_.poll_byte(byte)) return true;
    send_();
    return source_.wait_byte(byte);
  }
  bool poll_byte(std::uint8_t& byte) override { return source_.poll_byte(byte); }
  void pause() override {
    send_();
    source_.pause();
  }
  con::Instant now() override { return source_.now(); }
  Got wait_byte_until(std::uint8_t& byte, con::Instant deadline) override {
    if (source_.poll_byte(byte)) return Got::kByte;
    send_();
    return source_.wait_byte_until(byte, deadline);
  }
  Got peek() override { return source_.peek(); }

 private:
  TimelineSource source_;
  std::function<void()> send_;
};

class Run {
 public:
  Run(const con::Screen& start, const std::vector<Arrival>& timeline)
      : screen_(start),
        plain_(start),
        reference_(start),
        // The emulator misplaces its cursor after text in the only column of a one-column
        // screen: such a model is drawn on a terminal one column wider.
        terminal_(std::max(2, int{start.width()}), start.height()),
        source_(timeline, [this] { send(); }),
        keyboard_(source_),
        alone_(lines_alone(timeline)) {
    screen_.set_observer(&renderer_);
    plain_.set_observer(&plain_out_);
    reference_.set_observer(&reference_out_);
    renderer_.set_terminal_larger(false, start.width() == 1);
    renderer_.set_terminal_cursor(start.cursor_x(), start.cursor_y());
    std::string at;
    con::cup(at, start.cursor_x(), start.cursor_y());
    terminal_.feed_mending(at);
  }

  void run(const std::vector<Op>& ops) {
    for (op_ = 0; op_ < ops.size(); ++op_) {
      apply(ops[op_]);
      same_screens();
    }
    // The program goes on reading until the input ends.
    while (read()) same_screens();
    same_screens();
    send();
    compare_cells();
  }

 private:
  void apply(const Op& op) {
    if (verbose) log(describe(op));
    switch (op.kind) {
      case Op::kWrite: {
        const std::vector<std::string_view> views(op.pieces.begin(), op.pieces.end());
        screen_.write_pieces(views);
        plain_.write_pieces(views, plain_out_);
        std::string joined;
        for (const std::string& piece : op.pieces) joined += piece;
        reference_.write(joined);
        break;
      }
      case Op::kRead:
        read();
        break;
      case Op::kGoto:
        for (con::Screen* s : {&screen_, &plain_, &reference_}) s->go_to(op.a, op.b);
        break;
      case Op::kAttr:
        for (con::Screen* s : {&screen_, &plain_, &reference_}) s->set_attr(op.a);
        break;
      case Op::kClear:
        for (con::Screen* s : {&screen_, &plain_, &reference_}) s->clear_window();
        break;
    }
  }

  static std::string describe(const Op& op) {
    switch (op.kind) {
      case Op::kWrite: {
        std::string text = "write";
        for (const std::string& piece : op.pieces) text += " \"" + escaped(piece) + "\"";
        return text;
      }
      case Op::kRead:
        return "read a line";
      case Op::kGoto:
        return "GotoXY(" + std::to_string(op.a) + "," + std::to_string(op.b) + ")";
      case Op::kAttr:
        return "attr " + std::to_string(op.a);
      case Op::kClear:
        return "ClearWindow";
    }
    return {};
  }

  // A line read as the console reads one; false once the input has ended.
  bool read() {
    std::string line;
    const bool got = con::read_line(keyboard_, editor_, line, [this](std::string_view echo) {
      log("echo \"" + escaped(echo) + "\"");
      const std::string_view pieces[] = {echo};
      screen_.write_pieces(pieces);
      plain_.write_pieces(pieces, plain_out_);
    });
    if (next_ == alone_.size()) {
      if (got || !line.empty()) fail("a line after the end of input", op_);
      return false;
    }
    const Typed& want = alone_[next_++];
    const bool last = next_ == alone_.size();
    if (got != (!last || !want.line.empty())) fail("whether there was a line differs", op_);
    if (line != want.line) {
      fail("line \"" + escaped(line) + "\", alone \"" + escaped(want.line) + "\"", op_);
    }
    if (line.find_first_of(std::string_view("\0\b\n\r\x1b", 5)) != std::string::npos) {
      fail("line holds a byte the editor acts on: \"" + escaped(line) + "\"", op_);
    }
    reference_.write(want.echo);
    return got;
  }

  // The screens after the real paths and after the byte-by-byte one, and the plain bytes.
  void same_screens() {
    for (const con::Screen* s : {&screen_, &plain_}) {
      if (s->cursor_x() != reference_.cursor_x() || s->cursor_y() != reference_.cursor_y() ||
          s->attr() != reference_.attr() || !(s->window() == reference_.window())) {
        fail("cursor, attribute or window differs", op_);
      }
      for (int y = 1; y <= s->height(); ++y) {
        for (int x = 1; x <= s->width(); ++x) {
          const auto cx = static_cast<std::uint8_t>(x), cy = static_cast<std::uint8_t>(y);
          if (!(s->cell(cx, cy) == reference_.cell(cx, cy))) {
            fail("cell " + std::to_string(x) + "," + std::to_string(y) + " differs", op_);
          }
        }
      }
    }
    if (plain_out_.pending() != reference_out_.pending()) {
      fail("plain output \"" + escaped(plain_out_.pending()) + "\", byte by byte \"" +
               escaped(reference_out_.pending()) + "\"",
           op_);
    }
    plain_out_.mark_sent();
    reference_out_.mark_sent();
  }

  // One update, as the console sends it before a wait.
  void send() {
    renderer_.prepare_flush(screen_);
    const std::string_view out = renderer_.pending();
    log("update \"" + escaped(out) + "\"");
    if (const std::size_t at = testsupport::stray_byte(out); at != std::string::npos) {
      fail("byte " + std::to_string(static_cast<unsigned char>(out[at])) + " sent: " + escaped(out),
           op_);
    }
    terminal_.feed_mending(out);
    renderer_.mark_sent();
    if (terminal_.cursor().col != screen_.cursor_x() ||
        terminal_.cursor().row != screen_.cursor_y()) {
      fail("terminal cursor " + std::to_string(terminal_.cursor().col) + "," +
               std::to_string(terminal_.cursor().row) + ", model " +
               std::to_string(screen_.cursor_x()) + "," + std::to_string(screen_.cursor_y()),
           op_);
    }
    // Full comparisons are the costly part: the first few, and the last.
    if (checks_left_ > 0) {
      --checks_left_;
      compare_cells();
    }
  }

  void compare_cells() const {
    for (int y = 1; y <= screen_.height(); ++y) {
      for (int x = 1; x <= screen_.width(); ++x) {
        const auto want = fuzz::shown_cell(
            screen_.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)));
        if (!want) continue;
        if (const std::string differs = fuzz::cell_differs(terminal_, x, y, *want);
            !differs.empty()) {
          fail(differs + "\nterminal |" + terminal_.row_text(y) + "|", op_);
        }
      }
    }
  }

  con::Screen screen_, plain_, reference_;
  con::AnsiRenderer renderer_;
  con::PlainRenderer plain_out_, reference_out_;
  vtcell::VtScreen terminal_;
  SendingSource source_;
  con::Keyboard keyboard_;
  con::LineEditor editor_;
  std::vector<Typed> alone_;
  std::size_t next_ = 0;
  std::size_t op_ = 0;
  int checks_left_ = 4;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  verbose = std::getenv("FUZZ_TYPED_LINES_LOG") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 9;
  if (size < kHeader) return 0;
  Reader in(data, size);
  con::Screen start(size_from(in.byte()), size_from(in.byte()));
  const std::uint8_t left = in.byte(), top = in.byte(), right = in.byte(), bottom = in.byte();
  start.set_window(con::Rect{coordinate(left, start.width()), coordinate(top, start.height()),
                             coordinate(right, start.width()), coordinate(bottom, start.height())});
  const std::uint8_t x = in.byte(), y = in.byte();
  start.go_to(coordinate(x, start.width()), coordinate(y, start.height()));
  start.set_attr(in.byte());

  std::vector<Arrival> timeline;
  int now = 0;
  std::vector<Op> ops;
  while (!in.done()) {
    const std::uint8_t record = in.byte();
    switch (record % 8) {
      case 0:
      case 1:
      case 2:
        for (std::uint8_t n = in.byte() % 32; n > 0 && !in.done(); --n) {
          std::uint8_t b = in.byte();
          if (b == kGap && !in.done()) {
            b = in.byte();
            if (b != kGap) {
              now += b;
              continue;
            }
          }
          timeline.push_back({b, now});
        }
        break;
      case 3:
        ops.push_back({Op::kWrite, pieces_from(in)});
        break;
      case 4:
      case 5:
        ops.push_back({Op::kRead, {}});
        break;
      case 6: {
        const std::uint8_t column = in.byte(), row = in.byte();
        ops.push_back(
            {Op::kGoto, {}, coordinate(column, start.width()), coordinate(row, start.height())});
        break;
      }
      case 7:
        ops.push_back(record & 0x80 ? Op{Op::kClear, {}} : Op{Op::kAttr, {}, in.byte()});
        break;
    }
  }
  log("screen " + std::to_string(start.width()) + "x" + std::to_string(start.height()) +
      ", window " + std::to_string(start.window().left) + "," + std::to_string(start.window().top) +
      "," + std::to_string(start.window().right) + "," + std::to_string(start.window().bottom) +
      ", cursor " + std::to_string(start.cursor_x()) + "," + std::to_string(start.cursor_y()) +
      ", " + std::to_string(timeline.size()) + " bytes typed");
  Run run(start, timeline);
  run.run(ops);
  return 0;
}

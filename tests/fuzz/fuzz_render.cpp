// Fuzzes the screen model and the ANSI renderer with random operations (writes, Window,
// GotoXY, DeleteLine, ClearWindow, the attribute operations, flushes) on random screen
// sizes, the terminal sometimes larger than the model. The renderer's bytes go to
// libvterm, and at flushes and at the end every cell of the emulated terminal must show
// the model's character and colours (foreground, background, bold, blink; a blank only
// its background), cells beyond the model must stay as they were (until a clear of the
// whole screen, which clears the whole terminal), and the terminal's cursor must be the
// model's. The bytes sent must be text, CR, LF, BS and the renderer's own control
// sequences only, never an Escape of the program's text, and a byte from 127 on only inside
// a whole, well-formed UTF-8 character (no C1 control, in one byte or in two).
// The first choice taken from the input says what is written:
//  - printable text, LF, CR, BS, TAB and Escape: every cell is compared;
//  - the same and bytes 127 to 255, the terminal decoding UTF-8: cells holding those bytes
//    show what the terminal makes of them, and so do cells it shows with combining
//    characters; every other cell is compared, so a multi-byte character neither shifts
//    nor overwrites its neighbours (lead bytes that could spell a control character, C2,
//    E0 and F0, are left out);
//  - arbitrary bytes: the terminal shows what it shows for control bytes, so only the
//    bytes sent and the model's bounds are checked.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/attribute.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "fuzz_report.hpp"
#include "screen_shape.hpp"
#include "support/escaped.hpp"
#include "support/utf8.hpp"
#include "vterm/vt_screen.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail("fuzz_render", what);
}

using fuzz::coordinate;
using fuzz::log;
using fuzz::size_from;
using fuzz::verbose;

// Mostly a terminal of the model's size; sometimes up to 4 columns or rows more.
int larger_by(int nibble) {
  return nibble < 12 ? 0 : nibble - 11;
}

enum class Text { kAscii, kUtf8, kAnyBytes };

std::uint8_t fold(std::uint8_t b, Text text) {
  static constexpr std::uint8_t kControls[] = {'\n', '\r', '\b', '\t', 27};
  if (text == Text::kAnyBytes) return b;
  if (b < 32) return kControls[b % 5];
  if (b < 127) return b;
  if (text == Text::kAscii) return static_cast<std::uint8_t>(32 + b % 95);
  return b == 0xC2 || b == 0xE0 || b == 0xF0 ? b + 1 : b;
}

// Cells whose byte the terminal may show as something else, or as part of a neighbour.
bool compared(std::uint8_t ch) {
  return ch < 127;
}

using testsupport::escaped;
using testsupport::whole_character;

// The renderer sends text, CR, LF, BS and ESC [ params final of its own sequences only.
void check_stream(std::string_view out, Text text) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b >= 127) {
      const std::size_t length = whole_character(out, i);
      if (length == 0) fail("byte " + std::to_string(b) + " sent loose: " + escaped(out));
      i += length - 1;
    } else if (b == 27) {
      std::size_t j = i + 1;
      if (j == out.size() || out[j] != '[') fail("Escape outside a sequence: " + escaped(out));
      for (++j; j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';'); ++j) {
      }
      if (j == out.size() || std::string_view("HmJXMr").find(out[j]) == std::string_view::npos) {
        fail("unknown sequence: " + escaped(out.substr(i)));
      }
      i = j;
    } else if (text != Text::kAnyBytes && b < 32 && b != '\r' && b != '\n' && b != '\b') {
      fail("control byte sent: " + escaped(out));
    }
  }
}

class Run {
 public:
  Run(FuzzedDataProvider& in, Text text)
      : in_(in),
        text_(text),
        width_(size_from(in.ConsumeIntegral<std::uint8_t>())),
        height_(size_from(in.ConsumeIntegral<std::uint8_t>())),
        extra_(in.ConsumeIntegral<std::uint8_t>()),
        // The emulator loses rows when a one-column screen scrolls: such a model is
        // drawn on a terminal one column wider.
        cols_(std::max(2, width_ + larger_by(extra_ & 0x0F))),
        rows_(height_ + larger_by(extra_ >> 4)),
        model_(width_, height_),
        terminal_(cols_, rows_) {
    renderer_.set_terminal_larger(rows_ > height_, cols_ > width_);
    model_.set_observer(&renderer_);
    const auto x = static_cast<std::uint8_t>(1 + in.ConsumeIntegral<std::uint8_t>() % width_);
    const auto y = static_cast<std::uint8_t>(1 + in.ConsumeIntegral<std::uint8_t>() % height_);
    // As at start-up: the terminal told where its cursor is.
    model_.set_cursor(x, y);
    renderer_.set_terminal_cursor(x, y);
    log("model " + std::to_string(width_) + "x" + std::to_string(height_) + " on terminal " +
        std::to_string(cols_) + "x" + std::to_string(rows_) + ", cursor " + std::to_string(x) +
        "," + std::to_string(y));
    // What lies beyond the model must stay as it was.
    std::string outside;
    for (int row = 1; row <= rows_; ++row) {
      const int from = row > height_ ? 1 : width_ + 1;
      if (from > cols_) continue;
      outside += "\x1b[" + std::to_string(row) + ";" + std::to_string(from) + "H" +
                 std::string(static_cast<std::size_t>(cols_ - from + 1), '#');
    }
    con::cup(outside, x, y);
    terminal_.feed_mending(outside);
  }

  void operations() {
    // Full comparisons are the costly part: a few per run, then one at the end.
    int checks_left = 4;
    while (in_.remaining_bytes() > 0) {
      switch (in_.ConsumeIntegral<std::uint8_t>() % 13) {
        case 0:
        case 1: {
          const std::size_t n = in_.ConsumeIntegralInRange<std::size_t>(0, 48);
          write(in_.ConsumeBytesAsString(n));
          break;
        }
        case 2: {
          const std::uint8_t c = in_.ConsumeIntegral<std::uint8_t>();
          write(std::string(in_.ConsumeIntegral<std::uint8_t>(), static_cast<char>(c)));
          break;
        }
        case 3: {
          const con::Rect w{coordinate(in_.ConsumeIntegral<std::uint8_t>(), width_),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), height_),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), width_),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), height_)};
          log("Window(" + std::to_string(w.left) + "," + std::to_string(w.top) + "," +
              std::to_string(w.right) + "," + std::to_string(w.bottom) + ")");
          model_.set_window(w);
          break;
        }
        case 4: {
          const std::uint8_t x = coordinate(in_.ConsumeIntegral<std::uint8_t>(), width_);
          const std::uint8_t y = coordinate(in_.ConsumeIntegral<std::uint8_t>(), height_);
          log("GotoXY(" + std::to_string(x) + "," + std::to_string(y) + ")");
          model_.go_to(x, y);
          break;
        }
        case 5:
          log("DeleteLine");
          model_.delete_line();
          break;
        case 6:
          log("ClearWindow");
          // Clearing the whole screen clears the whole terminal, beyond the model too.
          if (model_.window_is_screen()) outside_ = con::Cell{' ', model_.attr()};
          model_.clear_window();
          break;
        case 7:
          attr(con::text_color(model_.attr(), in_.ConsumeIntegral<std::uint8_t>()));
          break;
        case 8:
          attr(con::text_background(model_.attr(), in_.ConsumeIntegral<std::uint8_t>()));
          break;
        case 9:
          attr(con::high_video(model_.attr()));
          break;
        case 10:
          attr(con::low_video(model_.attr()));
          break;
        case 11:
          attr(con::norm_video(model_.attr()));
          break;
        case 12:
          flush(checks_left-- > 0);
          break;
      }
      check_bounds();
    }
    flush(true);
  }

 private:
  void write(std::string bytes) {
    for (char& c : bytes) c = static_cast<char>(fold(static_cast<std::uint8_t>(c), text_));
    log("write \"" + escaped(bytes) + "\"");
    model_.write(bytes);
  }

  void attr(std::uint8_t a) {
    log("attr " + std::to_string(a));
    model_.set_attr(a);
  }

  void check_bounds() const {
    const con::Rect& w = model_.window();
    if (w.left < 1 || w.left > w.right || w.right > width_ || w.top < 1 || w.top > w.bottom ||
        w.bottom > height_) {
      fail("window outside the screen");
    }
    if (model_.cursor_x() < w.left || model_.cursor_x() > w.right || model_.cursor_y() < w.top ||
        model_.cursor_y() > w.bottom) {
      fail("cursor outside the window");
    }
  }

  void flush(bool compare) {
    renderer_.prepare_flush(model_);
    const std::string_view out = renderer_.pending();
    check_stream(out, text_);
    log("flush \"" + escaped(out) + "\"");
    if (text_ != Text::kAnyBytes) terminal_.feed_mending(out);
    renderer_.mark_sent();
    if (compare && text_ != Text::kAnyBytes) compare_cells();
  }

  void compare_cells() const {
    for (int y = 1; y <= rows_; ++y) {
      for (int x = 1; x <= cols_; ++x) {
        const bool in_model = x <= width_ && y <= height_;
        const con::Cell& m =
            in_model ? model_.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))
                     : outside_;
        if (!compared(m.ch)) continue;
        // A zero-width character joins the glyph the terminal drew last and redraws it in
        // the colours of the moment, even where the model has erased it since.
        if (text_ == Text::kUtf8 && terminal_.combined(x, y)) continue;
        const vtcell::Cell want = vtcell::shown_as(m.ch, m.attr);
        const vtcell::Cell got = vtcell::compared_with(terminal_.cell(x, y), want);
        if (got != want) {
          fail("cell " + std::to_string(x) + "," + std::to_string(y) + ": got '" +
               escaped(std::string(1, static_cast<char>(got.ch))) + "' fg " +
               std::to_string(got.fg) + " bg " + std::to_string(got.bg) +
               (got.bold ? " bold" : "") + (got.blink ? " blink" : "") + ", want '" +
               escaped(std::string(1, static_cast<char>(want.ch))) + "' fg " +
               std::to_string(want.fg) + " bg " + std::to_string(want.bg) +
               (want.bold ? " bold" : "") + (want.blink ? " blink" : "") + "\n" + dump(y));
        }
      }
    }
    if (terminal_.cursor().col != model_.cursor_x() ||
        terminal_.cursor().row != model_.cursor_y()) {
      fail("terminal cursor " + std::to_string(terminal_.cursor().col) + "," +
           std::to_string(terminal_.cursor().row) + ", model " + std::to_string(model_.cursor_x()) +
           "," + std::to_string(model_.cursor_y()) + "\n" + dump(model_.cursor_y()));
    }
  }

  std::string dump(int around) const { return fuzz::rows_around(model_, terminal_, around); }

  FuzzedDataProvider& in_;
  Text text_;
  std::uint8_t width_, height_, extra_;
  int cols_, rows_;
  con::Screen model_;
  con::AnsiRenderer renderer_;
  vtcell::VtScreen terminal_;
  con::Cell outside_{'#', 7};
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  verbose = std::getenv("FUZZ_RENDER_LOG") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  FuzzedDataProvider in(data, size);
  static constexpr Text kTexts[] = {Text::kAscii, Text::kUtf8, Text::kAscii, Text::kAnyBytes};
  Run run(in, kTexts[in.ConsumeIntegral<std::uint8_t>() % 4]);
  run.operations();
  return 0;
}

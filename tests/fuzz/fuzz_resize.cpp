// Fuzzes the screen model and the ANSI renderer on a terminal resized while the program
// runs, smaller and larger than the model, and drawn over by another program while it was
// stopped. As in the console, the renderer learns the size at the next update, redraws the
// whole screen for it there, and goes on at that size. Its bytes go to libvterm, resized
// the same way. At every update the bytes sent are text, CR, LF, BS, whole UTF-8
// characters and the renderer's own sequences only (no control byte of the text, whatever
// it holds), and the terminal's cursor is the model's, or the nearest cell the terminal
// has. At the first few updates and the last:
//  - every cell that both the model and the terminal have shows the model's character and
//    colours, a control byte as '?' (NUL shows what was there, bytes from 127 on what the
//    terminal makes of them, and neither is compared);
//  - every cell of the terminal beyond the model is as the last whole-screen erase left it.
// Input: screen width and height, text kind, how much larger a terminal of 255 is, cursor
// column and row, then operations.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "console/attribute.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "fuzz_report.hpp"
#include "screen_shape.hpp"
#include "shown_cell.hpp"
#include "support/escaped.hpp"
#include "support/sent_bytes.hpp"
#include "vterm/vt_screen.hpp"

namespace {

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail("fuzz_resize", what);
}

using fuzz::coordinate;
using fuzz::log;
using fuzz::size_from;
using fuzz::verbose;
using testsupport::escaped;

// The largest size the console keeps.
constexpr int kLargest = 255;

// A size after a resize: mostly near the model's, up to four more; now and then past the
// 255 the console keeps. The emulator loses rows when a one-column screen scrolls, so a
// terminal keeps two columns at least.
int resized(std::uint8_t b, int model, int least) {
  if (b >= 0xFC) return kLargest + 1 + (b - 0xFC);
  return std::max(least, 1 + b % (model + 4));
}

// The terminal's size at start-up, for a model of size `model`.
int start_size(int model, std::uint8_t b) {
  return model == kLargest ? kLargest + b % 5 : model;
}

// What another program leaves behind while this one is stopped: colours, a scrolling
// region, text anywhere.
constexpr std::string_view kMeanwhile =
    "\x1b[1;33;41m\x1b[2J\x1b[H[1]+  Stopped\r\n\x1b[0;5;44m$ ls\r\n\x1b[2;3r\x1b[3;7H\x1b[32mjunk";

class Run {
 public:
  explicit Run(FuzzedDataProvider& in)
      : in_(in),
        width_(size_from(in.ConsumeIntegral<std::uint8_t>())),
        height_(size_from(in.ConsumeIntegral<std::uint8_t>())),
        any_bytes_((in.ConsumeIntegral<std::uint8_t>() & 1) != 0),
        // At start-up the model takes the terminal's size; one of 255 may be larger.
        cols_(std::max(2, start_size(width_, in.ConsumeIntegral<std::uint8_t>()))),
        rows_(start_size(height_, in.ConsumeIntegral<std::uint8_t>())),
        model_(static_cast<std::uint8_t>(width_), static_cast<std::uint8_t>(height_)),
        terminal_(cols_, rows_) {
    tell_size();
    model_.set_observer(&renderer_);
    const auto x = static_cast<std::uint8_t>(1 + in.ConsumeIntegral<std::uint8_t>() % width_);
    const auto y = static_cast<std::uint8_t>(1 + in.ConsumeIntegral<std::uint8_t>() % height_);
    model_.set_cursor(x, y);
    renderer_.set_terminal_cursor(x, y);
    std::string start;
    con::cup(start, x, y);
    terminal_.feed_mending(start);
    log("model " + std::to_string(width_) + "x" + std::to_string(height_) + " on " +
        std::to_string(cols_) + "x" + std::to_string(rows_) + ", cursor " + std::to_string(x) +
        "," + std::to_string(y) + (any_bytes_ ? ", any bytes" : ", text"));
  }

  void operations() {
    // Full comparisons are the costly part: a few per run, then one at the end.
    int checks_left = 6;
    while (in_.remaining_bytes() > 0) {
      switch (in_.ConsumeIntegral<std::uint8_t>() % 13) {
        case 0:
        case 1:
          write(in_.ConsumeBytesAsString(in_.ConsumeIntegralInRange<std::size_t>(0, 48)));
          break;
        case 2: {
          const auto c = static_cast<char>(in_.ConsumeIntegral<std::uint8_t>());
          write(std::string(in_.ConsumeIntegral<std::uint8_t>(), c));
          break;
        }
        case 3: {
          const con::Rect w{coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.width()),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.height()),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.width()),
                            coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.height())};
          log("Window(" + std::to_string(w.left) + "," + std::to_string(w.top) + "," +
              std::to_string(w.right) + "," + std::to_string(w.bottom) + ")");
          model_.set_window(w);
          break;
        }
        case 4: {
          const std::uint8_t x = coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.width());
          const std::uint8_t y = coordinate(in_.ConsumeIntegral<std::uint8_t>(), model_.height());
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
          model_.clear_window();
          // Sent for the size the renderer knows; a redraw before it goes out drops it.
          if (model_.window_is_screen()) pending_outside_ = con::Cell{' ', model_.attr()};
          break;
        case 7:
          attr(con::text_color(model_.attr(), in_.ConsumeIntegral<std::uint8_t>()));
          break;
        case 8:
          attr(con::text_background(model_.attr(), in_.ConsumeIntegral<std::uint8_t>()));
          break;
        case 9: {
          static constexpr std::uint8_t (*kVideo[])(std::uint8_t) = {
              con::high_video, con::low_video, con::norm_video};
          attr(kVideo[in_.ConsumeIntegral<std::uint8_t>() % 3](model_.attr()));
          break;
        }
        case 10:
        case 11:
          resize(resized(in_.ConsumeIntegral<std::uint8_t>(), width_, 2),
                 resized(in_.ConsumeIntegral<std::uint8_t>(), height_, 1));
          break;
        case 12:
          if ((in_.ConsumeIntegral<std::uint8_t>() & 1) != 0) {
            continued();
          } else {
            update(checks_left-- > 0);
          }
          break;
      }
    }
    update(true);
  }

 private:
  void write(std::string bytes) {
    if (!any_bytes_) {
      for (char& c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b >= 127) c = static_cast<char>(32 + b % 95);
      }
    }
    log("write \"" + escaped(bytes) + "\"");
    model_.write(bytes);
  }

  void attr(std::uint8_t a) {
    log("attr " + std::to_string(a));
    model_.set_attr(a);
  }

  // The terminal's window now has this size; the program hears of it at its next update.
  void resize(int cols, int rows) {
    log("resize " + std::to_string(cols) + "x" + std::to_string(rows));
    terminal_.resize(cols, rows);
    cols_ = cols;
    rows_ = rows;
    redraw_due_ = true;
  }

  // Stopped and continued: another program drew meanwhile.
  void continued() {
    log("stopped and continued");
    terminal_.feed_mending(kMeanwhile);
    outside_ = con::Cell{'?', 0};  // no longer known
    redraw_due_ = true;
  }

  // As the console tells the renderer: sizes past 255 as 255 and a flag.
  void tell_size() {
    renderer_.set_terminal_larger(rows_ > kLargest, cols_ > kLargest);
    renderer_.set_terminal_size(static_cast<unsigned>(std::min(cols_, kLargest)),
                                static_cast<unsigned>(std::min(rows_, kLargest)));
  }

  // The console's flush: the redraw a resize or a continue calls for, then the cursor.
  void update(bool compare) {
    if (redraw_due_) {
      log("redraw");
      tell_size();
      renderer_.redraw(model_);
      pending_outside_ = con::Cell{' ', con::kDefaultAttr};
      redraw_due_ = false;
    }
    renderer_.prepare_flush(model_);
    const std::string_view out = renderer_.pending();
    log("update \"" + escaped(out) + "\"");
    if (const std::size_t at = testsupport::stray_byte(out); at != std::string::npos) {
      fail("byte " + std::to_string(static_cast<unsigned char>(out[at])) + " sent at " +
           std::to_string(at) + ": " + escaped(out));
    }
    terminal_.feed_mending(out);
    renderer_.mark_sent();
    if (pending_outside_) outside_ = *pending_outside_;
    pending_outside_.reset();
    const int want_x = std::min<int>(model_.cursor_x(), cols_);
    const int want_y = std::min<int>(model_.cursor_y(), rows_);
    if (terminal_.cursor().col != want_x || terminal_.cursor().row != want_y) {
      fail("terminal cursor " + std::to_string(terminal_.cursor().col) + "," +
           std::to_string(terminal_.cursor().row) + ", want " + std::to_string(want_x) + "," +
           std::to_string(want_y) + " (model " + std::to_string(model_.cursor_x()) + "," +
           std::to_string(model_.cursor_y()) + ")\n" + dump(want_y));
    }
    if (compare) compare_cells();
  }

  void compare_cells() const {
    for (int y = 1; y <= rows_; ++y) {
      for (int x = 1; x <= cols_; ++x) {
        const bool in_model = x <= width_ && y <= height_;
        if (!in_model && outside_.ch == '?') continue;
        const con::Cell m =
            in_model ? model_.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y))
                     : outside_;
        const auto want = fuzz::shown_cell(m);
        if (!want) continue;
        if (const std::string differs = fuzz::cell_differs(terminal_, x, y, *want);
            !differs.empty()) {
          fail(differs + "\n" + dump(y));
        }
      }
    }
  }

  std::string dump(int around) const { return fuzz::rows_around(model_, terminal_, around); }

  FuzzedDataProvider& in_;
  int width_, height_;
  bool any_bytes_;
  int cols_, rows_;  // the terminal's, now
  con::Screen model_;
  con::AnsiRenderer renderer_;
  vtcell::VtScreen terminal_;
  bool redraw_due_ = false;
  // Beyond the model: blank at first, then as the last whole-screen erase sent left it;
  // '?' when another program has drawn there since.
  con::Cell outside_{' ', con::kDefaultAttr};
  std::optional<con::Cell> pending_outside_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  verbose = std::getenv("FUZZ_RESIZE_LOG") != nullptr;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  FuzzedDataProvider in(data, size);
  Run run(in);
  run.operations();
  return 0;
}

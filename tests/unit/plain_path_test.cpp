// The plain path against a reference written the simplest way: a grid of cells changed one
// byte at a time, and the text and line feeds each change writes. Random runs of writes
// (split into the pieces of one write at random places, a line end after some of them as
// write_line sends it), attribute changes, clears, windows, cursor moves, line deletions
// and insertions, from fixed seeds, go through the screen and the plain renderer both ways
// the console uses them; the output bytes and every cell, character and attribute, must be
// the reference's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"

namespace {

using con::Cell;
using con::Rect;

class Reference {
 public:
  Reference(int width, int height)
      : width_(width), height_(height), window_{1, 1, width, height}, cells_(width * height) {}

  void write(std::string_view bytes) {
    for (const char c : bytes) write_byte(static_cast<std::uint8_t>(c));
  }
  void set_attr(std::uint8_t attr) { attr_ = attr; }
  void clear_window() {
    for (int y = window_.top; y <= window_.bottom; ++y) {
      for (int x = window_.left; x <= window_.right; ++x) at(x, y) = Cell{' ', attr_};
    }
    x_ = window_.left;
    y_ = window_.top;
    if (!whole_screen()) write_window_rows();
  }
  void set_window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || left > right || top > bottom || right > width_ || bottom > height_) {
      return;
    }
    window_ = {left, top, right, bottom};
    x_ = left;
    y_ = top;
  }
  void go_to(int column, int row) {
    if (column < 1 || row < 1 || column > window_.right - window_.left + 1 ||
        row > window_.bottom - window_.top + 1) {
      return;
    }
    x_ = window_.left + column - 1;
    y_ = window_.top + row - 1;
  }
  void delete_line() { rows_up_from(y_); }
  void insert_line() {
    for (int y = window_.bottom; y > y_; --y) {
      for (int x = window_.left; x <= window_.right; ++x) at(x, y) = at(x, y - 1);
    }
    for (int x = window_.left; x <= window_.right; ++x) at(x, y_) = Cell{' ', attr_};
  }

  Cell cell(int x, int y) const { return cells_[(y - 1) * width_ + (x - 1)]; }
  const std::string& out() const { return out_; }

 private:
  struct Window {
    int left, top, right, bottom;
  };

  Cell& at(int x, int y) { return cells_[(y - 1) * width_ + (x - 1)]; }
  bool whole_screen() const {
    return window_.left == 1 && window_.top == 1 && window_.right == width_ &&
           window_.bottom == height_;
  }

  void write_byte(std::uint8_t byte) {
    if (byte == '\n') {
      line_end();
    } else if (byte == '\r') {
      x_ = window_.left;
    } else if (byte == '\b') {
      if (x_ > window_.left) --x_;
    } else if (byte == '\t') {
      for (int blanks = 8 - (x_ - window_.left) % 8; blanks > 0; --blanks) put(' ');
    } else if (byte != 27) {
      put(byte);
    }
  }
  void put(std::uint8_t byte) {
    at(x_, y_) = Cell{byte, attr_};
    out_.push_back(static_cast<char>(byte));
    if (x_ == window_.right) {
      line_end();
    } else {
      ++x_;
    }
  }
  void line_end() {
    x_ = window_.left;
    if (y_ < window_.bottom) {
      ++y_;
      out_.push_back('\n');
      return;
    }
    rows_up_from(window_.top);
    if (whole_screen()) {
      out_ += "\n\r";
      return;
    }
    out_.push_back('\n');
    write_window_rows();
  }
  void rows_up_from(int row) {
    for (int y = row; y < window_.bottom; ++y) {
      for (int x = window_.left; x <= window_.right; ++x) at(x, y) = at(x, y + 1);
    }
    for (int x = window_.left; x <= window_.right; ++x) at(x, window_.bottom) = Cell{' ', attr_};
  }
  void write_window_rows() {
    for (int y = window_.top; y <= window_.bottom; ++y) {
      if (y != window_.top) out_.push_back('\n');
      for (int x = window_.left; x <= window_.right; ++x)
        out_.push_back(static_cast<char>(at(x, y).ch));
    }
  }

  int width_, height_;
  Window window_;
  int x_ = 1, y_ = 1;
  std::uint8_t attr_ = con::kDefaultAttr;
  std::vector<Cell> cells_;
  std::string out_;
};

// The screen and the plain renderer, fed the way ConsoleOutput feeds them (the pieces of a
// write, the renderer called directly) or through the observer interface.
struct PlainScreen {
  PlainScreen(int width, int height, bool direct)
      : screen(static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(height)),
        direct(direct) {
    screen.set_observer(&plain);
  }
  // `line`: a line end after the pieces, as write_line sends it.
  void write(const std::vector<std::string_view>& pieces, bool line) {
    if (direct) {
      screen.write_pieces(pieces, plain, line);
    } else {
      for (const std::string_view piece : pieces) screen.write(piece);
      if (line) screen.write("\n");
    }
  }
  con::Screen screen;
  con::PlainRenderer plain;
  bool direct;
};

class RandomRun {
 public:
  explicit RandomRun(unsigned seed) : random_(seed) {}

  unsigned below(unsigned n) { return static_cast<unsigned>(random_() % n); }

  // Mostly text, often line ends, now and then every other kind of byte.
  std::string bytes() {
    std::string text(below(120), 'x');
    for (char& c : text) {
      const unsigned pick = below(100);
      if (pick < 6) {
        c = '\n';
      } else if (pick < 9) {
        c = "\r\b\t\x1b"[below(4)];
      } else if (pick < 11) {
        c = static_cast<char>(below(32));
      } else if (pick < 14) {
        c = static_cast<char>(127 + below(129));
      } else {
        c = static_cast<char>(32 + below(95));
      }
    }
    return text;
  }

  // The bytes cut at random places into pieces, empty ones and lone line ends among them.
  std::vector<std::string_view> pieces(const std::string& text) {
    std::vector<std::string_view> cut;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t size = std::min<std::size_t>(below(40), text.size() - at);
      cut.push_back(std::string_view(text).substr(at, size));
      at += size;
    }
    if (below(4) == 0) cut.emplace_back();
    return cut;
  }

  // The whole screen, a band as wide as the screen, or any rectangle, refused ones among
  // them.
  Rect window(int width, int height) {
    const unsigned kind = below(3);
    if (kind == 0) return Rect{1, 1, narrow(width), narrow(height)};
    const int top = 1 + static_cast<int>(below(static_cast<unsigned>(height)));
    const int bottom = top + static_cast<int>(below(static_cast<unsigned>(height)));
    if (kind == 1) return Rect{1, narrow(top), narrow(width), narrow(bottom)};
    const int left = 1 + static_cast<int>(below(static_cast<unsigned>(width)));
    const int right = left + static_cast<int>(below(static_cast<unsigned>(width)));
    return Rect{narrow(left), narrow(top), narrow(right), narrow(bottom)};
  }

  std::uint8_t attr() {
    // A few attributes, so that rows are often in one of them and sometimes in several.
    return static_cast<std::uint8_t>(below(3) == 0 ? below(256) : 7 + below(2));
  }

  static std::uint8_t narrow(int value) { return static_cast<std::uint8_t>(std::min(value, 255)); }

 private:
  std::mt19937 random_;
};

struct Size {
  int width, height;
};

// Where the two ways and the reference part, as text for the failure message.
std::string compare(const Reference& ref, const PlainScreen& s, const Size& size) {
  if (s.plain.pending() != ref.out()) {
    return "output " + testsupport::escaped(s.plain.pending()) + "\nwanted " +
           testsupport::escaped(ref.out());
  }
  for (int y = 1; y <= size.height; ++y) {
    for (int x = 1; x <= size.width; ++x) {
      const Cell got = s.screen.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
      if (got != ref.cell(x, y)) {
        return "cell " + std::to_string(x) + "," + std::to_string(y) + " is " +
               std::to_string(got.ch) + "/" + std::to_string(got.attr) + ", wanted " +
               std::to_string(ref.cell(x, y).ch) + "/" + std::to_string(ref.cell(x, y).attr);
      }
    }
  }
  return "";
}

// One random operation on all three.
void step(RandomRun& run, Reference& ref, PlainScreen& direct, PlainScreen& virtual_calls,
          const Size& size) {
  const unsigned pick = run.below(100);
  PlainScreen* both[] = {&direct, &virtual_calls};
  if (pick < 70) {
    const std::string text = run.bytes();
    const auto pieces = run.pieces(text);
    const bool line = run.below(3) == 0;
    ref.write(text);
    if (line) ref.write("\n");
    for (PlainScreen* s : both) s->write(pieces, line);
  } else if (pick < 80) {
    const std::uint8_t attr = run.attr();
    ref.set_attr(attr);
    for (PlainScreen* s : both) s->screen.set_attr(attr);
  } else if (pick < 85) {
    ref.clear_window();
    for (PlainScreen* s : both) s->screen.clear_window();
  } else if (pick < 91) {
    const Rect r = run.window(size.width, size.height);
    ref.set_window(r.left, r.top, r.right, r.bottom);
    for (PlainScreen* s : both) s->screen.set_window(r);
  } else if (pick < 97) {
    const auto column = RandomRun::narrow(static_cast<int>(run.below(size.width + 2u)));
    const auto row = RandomRun::narrow(static_cast<int>(run.below(size.height + 2u)));
    ref.go_to(column, row);
    for (PlainScreen* s : both) s->screen.go_to(column, row);
  } else if (pick < 99) {
    ref.delete_line();
    for (PlainScreen* s : both) s->screen.delete_line();
  } else {
    ref.insert_line();
    for (PlainScreen* s : both) s->screen.insert_line();
  }
}

TEST(PlainPath, MatchesTheByteByByteReferenceOnRandomRuns) {
  const Size sizes[] = {{80, 25}, {1, 1}, {7, 3}, {21, 11}, {255, 4}};
  for (unsigned seed = 1; seed <= 400; ++seed) {
    const Size size = sizes[seed % std::size(sizes)];
    RandomRun run(seed);
    Reference ref(size.width, size.height);
    PlainScreen direct(size.width, size.height, true);
    PlainScreen virtual_calls(size.width, size.height, false);
    for (int i = 0; i < 120; ++i) {
      step(run, ref, direct, virtual_calls, size);
      const std::string direct_diff = compare(ref, direct, size);
      ASSERT_EQ(direct_diff, "") << "seed " << seed << ", step " << i
                                 << ", renderer called directly";
      const std::string virtual_diff = compare(ref, virtual_calls, size);
      ASSERT_EQ(virtual_diff, "") << "seed " << seed << ", step " << i << ", through the interface";
    }
  }
}

}  // namespace

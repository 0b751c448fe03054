// Fuzzes the line editor with arbitrary key codes, its echo written to a screen model of
// random size, window, cursor and attribute. A reference written here from the editing
// rules (Enter and Ctrl+J end the line, the erase key removes the last character not yet
// kept for good, every 256 stored characters are kept, Escape is ignored, 0 takes the
// next code with it, every other code is stored and echoed) and from the echo's effect on
// the screen (placement, wrap, scroll, tab, backspace-blank-backspace) must give the same
// echo bytes, the same line, the same cursor after every key, and the same cells.
// Input: screen width, height, window corners, cursor column and row, attribute; then the
// key codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/line_editor.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "screen_shape.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::size_t key) {
  std::fprintf(stderr, "fuzz_line_editor: %s (key %zu)\n", what, key);
  std::abort();
}

using fuzz::coordinate;
using fuzz::size_from;

// What the echo does to the screen, cell by cell.
class EchoScreen {
 public:
  explicit EchoScreen(const con::Screen& start)
      : width_(start.width()),
        w_(start.window()),
        x_(start.cursor_x()),
        y_(start.cursor_y()),
        attr_(start.attr()),
        rows_(start.height(), std::vector<con::Cell>(start.width())) {}

  void character(std::uint8_t c) {
    at(x_, y_) = con::Cell{c, attr_};
    if (x_ == w_.right) {
      line_end();
    } else {
      ++x_;
    }
  }

  // Tab stops every 8 columns from the window's left one.
  void tab() {
    const int blanks = 8 - (x_ - w_.left) % 8;
    for (int i = 0; i < blanks; ++i) character(' ');
  }

  void line_end() {
    x_ = w_.left;
    if (y_ < w_.bottom) {
      ++y_;
      return;
    }
    // Only the window's rectangle moves; its freed bottom row is blank.
    for (int y = w_.top; y < w_.bottom; ++y) {
      std::copy(row(y + 1) + w_.left - 1, row(y + 1) + w_.right, row(y) + w_.left - 1);
    }
    std::fill(row(w_.bottom) + w_.left - 1, row(w_.bottom) + w_.right, con::Cell{' ', attr_});
  }

  // Backspace, blank, backspace; a backspace stops at the window's left column.
  void erase() {
    if (x_ > w_.left) --x_;
    character(' ');
    if (x_ > w_.left) --x_;
  }

  int x() const { return x_; }
  int y() const { return y_; }
  const con::Cell& cell(int x, int y) const { return rows_[y - 1][x - 1]; }
  int width() const { return width_; }
  int height() const { return static_cast<int>(rows_.size()); }

 private:
  con::Cell& at(int x, int y) { return rows_[y - 1][x - 1]; }
  std::vector<con::Cell>::iterator row(int y) { return rows_[y - 1].begin(); }

  int width_;
  con::Rect w_;
  int x_, y_;
  std::uint8_t attr_;
  std::vector<std::vector<con::Cell>> rows_;
};

// The editing rules.
struct LineModel {
  std::string stored;
  std::size_t kept = 0;
  bool skip = false;

  // The echo the key gives; true when the line ends.
  bool key(std::uint8_t code, std::string& echo, EchoScreen& screen) {
    if (skip) {
      skip = false;
      return false;
    }
    if (code == 13 || code == 10) {
      echo = "\n";
      screen.line_end();
      return true;
    }
    if (code == 8) {
      if (stored.size() > kept) {
        stored.pop_back();
        echo = "\b \b";
        screen.erase();
      }
      return false;
    }
    if (code == 27) return false;
    if (code == 0) {
      skip = true;
      return false;
    }
    stored.push_back(static_cast<char>(code));
    if (stored.size() % 256 == 0) kept = stored.size();
    echo.assign(1, static_cast<char>(code));
    if (code == 9) {
      screen.tab();
    } else {
      screen.character(code);
    }
    return false;
  }
};

void compare_cells(const con::Screen& got, const EchoScreen& want, std::size_t key) {
  for (int y = 1; y <= want.height(); ++y) {
    for (int x = 1; x <= want.width(); ++x) {
      if (!(got.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) ==
            want.cell(x, y))) {
        std::fprintf(stderr, "cell %d,%d\n", x, y);
        fail("screen differs", key);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 9;
  if (size < kHeader) return 0;
  con::Screen screen(size_from(data[0]), size_from(data[1]));
  screen.set_window(
      con::Rect{coordinate(data[2], screen.width()), coordinate(data[3], screen.height()),
                coordinate(data[4], screen.width()), coordinate(data[5], screen.height())});
  screen.go_to(coordinate(data[6], screen.width()), coordinate(data[7], screen.height()));
  screen.set_attr(data[8]);

  EchoScreen reference(screen);
  LineModel model;
  con::LineEditor editor;
  std::string echo, want_echo;
  for (std::size_t i = kHeader; i < size; ++i) {
    const std::size_t key = i - kHeader;
    echo.clear();
    want_echo.clear();
    const bool ended = editor.feed(data[i], echo);
    const bool want_ended = model.key(data[i], want_echo, reference);
    if (ended != want_ended) fail("line end differs", key);
    if (echo != want_echo) fail("echo differs", key);
    screen.write(echo);
    if (screen.cursor_x() != reference.x() || screen.cursor_y() != reference.y()) {
      fail("cursor differs", key);
    }
    if (editor.line().size() != model.stored.size()) fail("line length differs", key);
    if (ended) {
      if (editor.take() != model.stored) fail("line differs", key);
      model = LineModel{};
      compare_cells(screen, reference, key);
    }
  }
  if (editor.line() != model.stored) fail("line differs at the end", size - kHeader);
  compare_cells(screen, reference, size - kHeader);
  return 0;
}

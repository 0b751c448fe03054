// The ANSI renderer's bytes fed to a real terminal emulator: every cell must show the
// screen model's character and attribute, in particular after rows moved by the terminal
// itself (line deletion, scrolling regions) and by redrawing.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "pty_harness.hpp"

namespace termtest {
namespace {

using con::Rect;

// Rows of text in changing colours, so moved rows and cells are told apart.
void coloured_rows(con::Screen& s, int count) {
  for (int i = 0; i < count; ++i) {
    s.set_attr(static_cast<std::uint8_t>(0x10 * (i % 8) + (i * 5 + 1) % 16));
    s.write("row " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.') + "\n");
  }
}

struct Case {
  const char* name;
  int cols, rows;  // of the terminal; the model is at most 80 by 25 of it
  std::function<void(con::Screen&)> run;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

const Case kCases[] = {
    {"DeleteLineOnTheWholeScreen", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 30);
       s.go_to(1, 4);
       s.set_attr(0x4E);
       s.delete_line();
       s.go_to(1, 25);
       s.delete_line();
     }},
    {"FullWidthWindowDeletesAndScrollsInARegion", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 24);
       s.set_window(Rect{1, 5, 80, 20});
       s.set_attr(0x1F);
       s.go_to(1, 3);
       s.delete_line();
       s.go_to(5, 16);
       s.set_attr(0x6A);
       s.write("wraps " + std::string(100, '+') + "\nand scrolls\n");
     }},
    {"NarrowWindowClearsAndRedraws", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 24);
       s.set_window(Rect{30, 10, 50, 20});
       s.set_attr(0x2F);
       s.clear_window();
       coloured_rows(s, 14);
       s.go_to(1, 2);
       s.set_attr(0x5C);
       s.delete_line();
     }},
    {"TerminalTallerThanTheModel", 80, 30,
     [](con::Screen& s) {
       coloured_rows(s, 28);
       s.go_to(1, 7);
       s.set_attr(0x3B);
       s.delete_line();
     }},
    {"TerminalWiderThanTheModel", 90, 25,
     [](con::Screen& s) {
       coloured_rows(s, 28);
       s.go_to(1, 7);
       s.set_attr(0x3B);
       s.delete_line();
     }},
    {"OneRowWindow", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 10);
       s.set_window(Rect{1, 5, 80, 5});
       s.set_attr(0x71);
       s.write("one row\nnext");
       s.delete_line();
     }},
};

class RenderOnTerminal : public testing::TestWithParam<Case> {};

TEST_P(RenderOnTerminal, EveryCellShowsTheModel) {
  const Case& c = GetParam();
  con::Screen model(static_cast<std::uint8_t>(std::min(c.cols, 80)),
                    static_cast<std::uint8_t>(std::min(c.rows, 25)));
  con::AnsiRenderer renderer;
  renderer.set_terminal_larger(c.rows > model.height(), c.cols > model.width());
  renderer.set_terminal_cursor(1, 1);
  model.set_observer(&renderer);
  VtScreen terminal(c.cols, c.rows);
  model.clear_window();
  terminal.feed(renderer.take_pending());
  // What lies beyond the model must stay as it was.
  std::string outside;
  for (int row = 1; row <= c.rows; ++row) {
    const int from = row > model.height() ? 1 : model.width() + 1;
    if (from > c.cols) continue;
    outside += "\x1b[" + std::to_string(row) + ";" + std::to_string(from) + "H" +
               std::string(static_cast<std::size_t>(c.cols - from + 1), '#');
  }
  terminal.feed(outside + "\x1b[H");
  c.run(model);
  renderer.prepare_flush(model);
  terminal.feed(renderer.pending());
  for (int y = 1; y <= c.rows; ++y) {
    for (int x = 1; x <= c.cols; ++x) {
      const bool in_model = x <= model.width() && y <= model.height();
      Cell want = shown_as('#', 7);
      if (in_model) {
        const con::Cell& m = model.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
        want = shown_as(static_cast<char>(m.ch), m.attr);
      }
      Cell got = terminal.cell(x, y);
      // A blank shows only its background.
      if (want.ch == U' ') {
        got.fg = want.fg;
        got.bold = want.bold;
        got.blink = want.blink;
      }
      ASSERT_TRUE(same(got, want)) << "cell " << x << "," << y << "\n" << terminal.rows_dump();
    }
  }
  EXPECT_EQ(terminal.cursor(), (Position{model.cursor_x(), model.cursor_y()}));
}

INSTANTIATE_TEST_SUITE_P(Render, RenderOnTerminal, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

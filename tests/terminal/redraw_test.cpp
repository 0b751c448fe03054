// The whole screen drawn again from the model, over whatever another program left on the
// terminal, looks exactly as before; and what the renderer sends afterwards still lands
// where it should, so its idea of the terminal (cursor, rendition, region) is right.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "pty_harness.hpp"

namespace termtest {
namespace {

using con::Rect;

// A model drawn on an emulated terminal through the ANSI renderer.
struct Drawn {
  Drawn(int cols, int rows)
      : model(static_cast<std::uint8_t>(std::min(cols, 80)),
              static_cast<std::uint8_t>(std::min(rows, 25))),
        terminal(cols, rows) {
    renderer.set_terminal_larger(rows > model.height(), cols > model.width());
    renderer.set_terminal_cursor(1, 1);
    model.set_observer(&renderer);
    model.clear_window();
    send();
  }
  void send() {
    renderer.prepare_flush(model);
    terminal.feed(renderer.take_pending());
  }

  con::Screen model;
  con::AnsiRenderer renderer;
  VtScreen terminal;
};

// A shell and a command while the program is stopped: colours left set, a clear, text,
// a scrolling region, a cursor elsewhere.
constexpr std::string_view kMeanwhile =
    "\x1b[1;33;41m\x1b[2J\x1b[H[1]+  Stopped      termdemo\r\n\x1b[0;5;44m$ ls -l\r\n"
    "total 0 -rw-r--r-- notes.txt\r\n$ \x1b[3;12r\x1b[12;40H\x1b[32mjunk";

struct RedrawCase {
  const char* name;
  int cols, rows;
  std::function<void(con::Screen&)> before, after;
};

void PrintTo(const RedrawCase& c, std::ostream* out) {
  *out << c.name;
}

void lines_in(con::Screen& s, std::uint8_t attr, int count) {
  s.set_attr(attr);
  for (int i = 0; i < count; ++i) s.write("line " + std::to_string(i) + " of text\n");
}

const RedrawCase kCases[] = {
    {"MenuLikeRowsInOneColour", 80, 25, [](con::Screen& s) { lines_in(s, 9, 10); },
     [](con::Screen& s) { s.write("typed"); }},
    {"ColoursBackgroundsAndGaps", 80, 25,
     [](con::Screen& s) {
       for (int i = 0; i < 20; ++i) {
         s.set_attr(
             static_cast<std::uint8_t>(0x10 * (i % 8) + (i * 5 + 1) % 16 + (i % 3 == 0) * 0x80));
         s.write("row " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7), ' ') +
                 "x  y" + std::string(static_cast<std::size_t>(i * 3), '.') + "\n");
       }
       s.set_attr(0x47);
       s.go_to(60, 22);
       s.write("far right");
     },
     [](con::Screen& s) {
       s.set_attr(0x1E);
       s.write("\nmore\nand more\nto the bottom\nand scrolled");
     }},
    {"InsideASmallWindow", 80, 25,
     [](con::Screen& s) {
       lines_in(s, 15, 12);
       s.set_window(Rect{30, 10, 50, 20});
       s.set_attr(0x2F);
       s.clear_window();
       s.write("We are now writing in this small window, long enough to wrap a few times");
     },
     [](con::Screen& s) {
       s.write(" and to scroll it at last: " + std::string(200, '+'));
       s.delete_line();
     }},
    {"LastColumnFilled", 80, 25,
     [](con::Screen& s) {
       s.go_to(1, 25);
       s.write(std::string(79, '=') + "|");
       s.go_to(1, 24);
       s.set_attr(0x34);
       s.write(std::string(80, '#'));
     },
     [](con::Screen& s) { s.write("after the wrap"); }},
    {"ControlAndHighBytes", 80, 25,
     [](con::Screen& s) {
       s.write("Ctrl+C \x03 and \xc3\xa9t\xc3\xa9 then\ttab");
       s.go_to(5, 5);
       s.write("\xe2\x82\xac end");
     },
     [](con::Screen& s) { s.write(" and on"); }},
    {"RowsFullInRunsOfSixteenCells", 80, 25,
     [](con::Screen& s) {
       // Five runs a row, to the last column of each of the first 24 rows.
       for (int i = 0; i < 24 * 5; ++i) {
         s.set_attr(static_cast<std::uint8_t>(0x10 * (i % 3) + (i * 3) % 16 + (i % 7 == 0) * 0x80));
         std::string run = "cells " + std::to_string(i) + " ";
         run.resize(16, static_cast<char>('!' + i % 90));
         s.write(run);
       }
     },
     [](con::Screen& s) { s.write("on the last row"); }},
    {"TerminalLargerThanTheModel", 90, 30, [](con::Screen& s) { lines_in(s, 0x17, 27); },
     [](con::Screen& s) {
       s.go_to(1, 3);
       s.delete_line();
       s.write("in the gap");
     }},
};

class WholeScreenRedraw : public testing::TestWithParam<RedrawCase> {};

TEST_P(WholeScreenRedraw, OverAnotherProgramsOutputLooksAsBefore) {
  const RedrawCase& c = GetParam();
  Drawn seen(c.cols, c.rows), kept(c.cols, c.rows);
  c.before(seen.model);
  c.before(kept.model);
  seen.send();
  kept.send();
  ASSERT_TRUE(looks_alike(seen.terminal, kept.terminal));

  seen.terminal.feed(kMeanwhile);
  ASSERT_FALSE(looks_alike(seen.terminal, kept.terminal));
  seen.renderer.redraw(seen.model);
  seen.send();
  EXPECT_TRUE(looks_alike(seen.terminal, kept.terminal));

  c.after(seen.model);
  c.after(kept.model);
  seen.send();
  kept.send();
  EXPECT_TRUE(looks_alike(seen.terminal, kept.terminal));
}

INSTANTIATE_TEST_SUITE_P(Render, WholeScreenRedraw, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pending output is part of the model already: it is not sent twice.
TEST(WholeScreenRedraw, DropsWhatWasHeld) {
  Drawn drawn(80, 25);
  drawn.model.write("held, not yet sent");
  drawn.renderer.redraw(drawn.model);
  const std::string_view out = drawn.renderer.pending();
  EXPECT_EQ(out.rfind(termdemo::kRedraw, 0), 0u) << escaped(out);
  EXPECT_EQ(count_of(out, "held, not yet sent"), 1u) << escaped(out);
}

}  // namespace
}  // namespace termtest

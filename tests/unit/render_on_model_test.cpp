// The ANSI renderer's bytes played on a small model of a terminal, which must then show
// the screen model: at every size, clipped to a smaller terminal, and the plain renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"

namespace {

using con::AnsiRenderer;
using con::Cell;
using con::PlainRenderer;
using con::Rect;
using con::Screen;

#define EXPECT_BYTES(actual, expected) \
  EXPECT_EQ(testsupport::escaped(actual), testsupport::escaped(expected))

constexpr Rect kSmall{30, 10, 50, 20};

// What a terminal does with the bytes: enough of it to check that the renderer's output
// shows the model's cells and leaves the cursor where the model has it.
class MiniTerminal {
 public:
  MiniTerminal(int width, int height)
      : w_(width), h_(height), cells_(static_cast<std::size_t>(width) * height) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 27) {
        i = control_sequence(bytes, i);
      } else if (b == '\r') {
        x_ = 1;
        pending_ = false;
      } else if (b == '\n') {
        line_feed();
      } else if (b == '\b') {
        if (!pending_ && x_ > 1) --x_;
        pending_ = false;
      } else {
        ASSERT_GE(b, 32) << "control byte " << int{b};
        if (pending_) {
          x_ = 1;
          line_feed();
        }
        at(x_, y_) = Cell{b, attr_};
        if (x_ == w_) {
          pending_ = true;
        } else {
          ++x_;
        }
      }
    }
  }

  Cell& at(int x, int y) { return cells_[static_cast<std::size_t>((y - 1) * w_ + x - 1)]; }
  int x() const { return x_; }
  int y() const { return y_; }

 private:
  void line_feed() {
    pending_ = false;
    if (y_ == bottom_) {
      rows_up(top_);
    } else if (y_ < h_) {
      ++y_;
    }
  }

  // Rows `from` to the region's bottom move up one; the freed row is blank in the pen.
  void rows_up(int from) {
    const auto row = [this](int y) { return cells_.begin() + (y - 1) * w_; };
    std::copy(row(from + 1), row(bottom_ + 1), row(from));
    std::fill(row(bottom_), row(bottom_ + 1), Cell{' ', attr_});
  }

  // Rows `from` to the one above the region's bottom move down one; `from` is blank.
  void rows_down(int from) {
    const auto row = [this](int y) { return cells_.begin() + (y - 1) * w_; };
    std::copy_backward(row(from), row(bottom_), row(bottom_ + 1));
    std::fill(row(from), row(from + 1), Cell{' ', attr_});
  }

  std::size_t control_sequence(std::string_view bytes, std::size_t i) {
    EXPECT_EQ(bytes.at(i + 1), '[');
    std::vector<int> params{0};
    std::size_t j = i + 2;
    for (; j < bytes.size() &&
           (std::isdigit(static_cast<unsigned char>(bytes[j])) || bytes[j] == ';');
         ++j) {
      if (bytes[j] == ';') {
        params.push_back(0);
      } else {
        params.back() = params.back() * 10 + (bytes[j] - '0');
      }
    }
    const char final = bytes.at(j);
    const int first = params[0];
    switch (final) {
      case 'H':
        y_ = first == 0 ? 1 : first;
        x_ = params.size() > 1 ? params[1] : 1;
        pending_ = false;
        break;
      case 'J':
        EXPECT_EQ(first, 2);
        for (Cell& c : cells_) c = Cell{' ', attr_};
        break;
      case 'r':
        top_ = first == 0 ? 1 : first;
        bottom_ = params.size() > 1 && params[1] != 0 ? params[1] : h_;
        EXPECT_LT(top_, bottom_);
        x_ = y_ = 1;
        pending_ = false;
        break;
      case 'M':
        EXPECT_EQ(first, 0);
        if (y_ >= top_ && y_ <= bottom_) rows_up(y_);
        x_ = 1;
        pending_ = false;
        break;
      case 'L':
        EXPECT_EQ(first, 0);
        if (y_ >= top_ && y_ <= bottom_) rows_down(y_);
        x_ = 1;
        pending_ = false;
        break;
      case 'X':
        for (int k = 0; k < first && x_ + k <= w_; ++k) at(x_ + k, y_) = Cell{' ', attr_};
        break;
      case 'm':
        for (const int p : params) sgr(p);
        break;
      default:
        ADD_FAILURE() << "unexpected sequence end " << final;
    }
    return j;
  }

  void sgr(int p) {
    static constexpr std::string_view kPalette = "04261537";
    const auto colour = [](int code) { return static_cast<int>(kPalette.find(char('0' + code))); };
    int fg = attr_ & 7, bg = (attr_ >> 4) & 7, bold = attr_ & 8, blink = attr_ & 0x80;
    if (p == 1) bold = 8;
    if (p == 22) bold = 0;
    if (p == 5) blink = 0x80;
    if (p == 25) blink = 0;
    if (p >= 30 && p <= 37) fg = colour(p - 30);
    if (p == 39) fg = 7;
    if (p >= 40 && p <= 47) bg = colour(p - 40);
    if (p == 49) bg = 0;
    attr_ = static_cast<std::uint8_t>(blink | bg << 4 | bold | fg);
  }

  int w_, h_;
  int x_ = 1, y_ = 1;
  int top_ = 1, bottom_ = h_;
  bool pending_ = false;
  std::uint8_t attr_ = 7;
  std::vector<Cell> cells_;
};

void write_lines(Screen& s, int count, const std::string& stem) {
  for (int i = 0; i < count; ++i) {
    s.set_attr(static_cast<std::uint8_t>(0x10 * (i % 8) + (i * 5) % 16));
    s.write(stem + std::to_string(i) + "\n");
  }
}

TEST(AnsiOnTerminal, TerminalShowsTheModel) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> run;
  };
  const std::vector<Case> cases = {
      {"lines scroll the whole screen", [](Screen& s) { write_lines(s, 40, "line "); }},
      {"rows filled to the last column",
       [](Screen& s) { write_lines(s, 30, std::string(80, '=') + "more"); }},
      {"a small window scrolls by redrawing",
       [](Screen& s) {
         write_lines(s, 24, std::string(79, '.'));
         s.set_window(kSmall);
         write_lines(s, 15, "window text ");
       }},
      {"a window at the right edge",
       [](Screen& s) {
         write_lines(s, 20, std::string(90, '-'));
         s.set_window(Rect{60, 2, 80, 6});
         write_lines(s, 9, "right edge text that wraps ");
       }},
      {"clears in colour",
       [](Screen& s) {
         write_lines(s, 10, "before ");
         s.set_attr(0x1E);
         s.clear_window();
         s.set_window(kSmall);
         s.set_attr(0x4F);
         s.clear_window();
         s.write("in the window");
       }},
      {"erase echo and tabs",
       [](Screen& s) {
         s.write("abc\b \b\b \bx\tTab\t\tend");
         s.go_to(77, 4);
         s.write("\tq\b \b");
       }},
      {"line deletion",
       [](Screen& s) {
         write_lines(s, 25, "row ");
         s.go_to(1, 5);
         s.delete_line();
         s.set_window(kSmall);
         write_lines(s, 11, "w");
         s.go_to(1, 3);
         s.delete_line();
       }},
      // Rows owed by one window, then by another, then moved by the terminal itself.
      {"two narrow windows scroll in turn",
       [](Screen& s) {
         write_lines(s, 24, std::string(79, ':'));
         s.set_window(kSmall);
         write_lines(s, 30, "first window ");
         s.set_window(Rect{5, 3, 40, 8});
         write_lines(s, 9, "the second, overlapping it ");
         s.set_window(kSmall);
         write_lines(s, 4, "first again ");
       }},
      {"owed rows, then the whole screen scrolls and deletes",
       [](Screen& s) {
         write_lines(s, 24, std::string(60, '~'));
         s.set_window(kSmall);
         write_lines(s, 15, "owed ");
         s.set_window(Rect{1, 1, 80, 25});
         s.go_to(1, 25);
         write_lines(s, 3, "whole ");
         s.go_to(1, 4);
         s.delete_line();
         s.insert_line();
       }},
      {"owed rows below a full-width window's region",
       [](Screen& s) {
         write_lines(s, 24, std::string(50, '^'));
         s.set_window(Rect{30, 18, 50, 25});
         write_lines(s, 12, "below ");
         s.set_window(Rect{1, 2, 80, 9});
         write_lines(s, 12, "region ");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    AnsiRenderer r;
    s.set_observer(&r);
    r.set_terminal_cursor(1, 1);
    MiniTerminal term(80, 25);
    c.run(s);
    r.prepare_flush(s);
    term.feed(r.pending());
    EXPECT_EQ(term.x(), s.cursor_x());
    EXPECT_EQ(term.y(), s.cursor_y());
    for (int y = 1; y <= 25; ++y) {
      for (int x = 1; x <= 80; ++x) {
        const Cell& want = s.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
        const Cell& got = term.at(x, y);
        // A blank shows only its background.
        const bool same =
            want.ch == ' ' ? got.ch == ' ' && (got.attr & 0x70) == (want.attr & 0x70) : got == want;
        ASSERT_TRUE(same) << "cell " << x << "," << y << ": want '" << want.ch << "' "
                          << int{want.attr} << ", got '" << got.ch << "' " << int{got.attr};
      }
    }
  }
}

// 255 is the largest size kept: the last row and column are reached without the 8-bit
// coordinates running over.
TEST(RenderLargest, WindowEndingAtRowAndColumn255) {
  Screen s(255, 255);
  AnsiRenderer ansi;
  PlainRenderer plain;
  for (con::Renderer* r :
       {static_cast<con::Renderer*>(&ansi), static_cast<con::Renderer*>(&plain)}) {
    s.set_observer(r);
    ASSERT_TRUE(s.set_window(Rect{2, 2, 255, 255}));
    s.clear_window();
    ASSERT_TRUE(s.go_to(1, 254));
    s.write("\n");
    r->prepare_flush(s);
    EXPECT_FALSE(r->pending().empty());
  }
  const std::string erase = "\x1b[254X";
  std::size_t count = 0;
  for (auto at = ansi.pending().find(erase); at != std::string::npos;
       at = ansi.pending().find(erase, at + 1)) {
    ++count;
  }
  // Every row of the window erased by the clear, and again by the redraw of the scroll.
  EXPECT_EQ(count, 2 * 254u);
}

// A terminal resized to 60 by 20 under an 80 by 25 model: nothing past its last column or
// row, the cursor at the nearest cell it has, rows moved by it only inside its rows.
struct ClipCase {
  const char* name;
  std::function<void(Screen&, AnsiRenderer&)> run;
  const char* bytes;
};

const ClipCase kClipCases[] = {
    {"a run is cut at the last column",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(55, 3);
       s.write("0123456789");
     },
     "\x1b[3;55H012345\x1b[3;60H"},
    {"a run beyond it sends nothing",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(61, 3);
       s.write("ab");
     },
     "\x1b[3;60H"},
    // The terminal holds a pending wrap in its last column: no short move from there.
    {"back from the last column by a full position",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(58, 3);
       s.write("abc");
       s.go_to(58, 3);
       s.write("x");
     },
     "\x1b[3;58Habc\x1b[3;58Hx"},
    {"rows below the last send nothing",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(1, 22);
       s.write("hid");
     },
     "\x1b[20;4H"},
    {"the cursor waits at the nearest cell", [](Screen& s, AnsiRenderer&) { s.go_to(70, 22); },
     "\x1b[20;60H"},
    {"the whole screen scrolls in the terminal's rows, its last redrawn",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(1, 21);
       s.write("row21");
       s.go_to(1, 25);
       s.write("\n");
     },
     "\x1b[1;20r\x1b[20H\nrow21\x1b[55X\x1b[r\x1b[20H"},
    {"a line deleted in the terminal's rows, its last redrawn",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(1, 21);
       s.write("next");
       s.go_to(1, 3);
       s.delete_line();
     },
     "\x1b[1;20r\x1b[3H\x1b[M\x1b[20Hnext\x1b[56X\x1b[r\x1b[3H"},
    {"a line deleted below them sends nothing",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(1, 22);
       s.delete_line();
     },
     "\x1b[20H"},
    {"a window's clear is cut at the edge",
     [](Screen& s, AnsiRenderer&) {
       s.set_window(Rect{50, 15, 70, 24});
       s.set_attr(0x1F);
       s.clear_window();
     },
     "\x1b[1;44m\x1b[15;50H\x1b[11X\n\x1b[11X\n\x1b[11X\n\x1b[11X\n\x1b[11X\n\x1b[11X"
     "\x1b[15;50H"},
    {"a window beyond the edge clears nothing",
     [](Screen& s, AnsiRenderer&) {
       s.set_window(Rect{65, 2, 75, 5});
       s.clear_window();
     },
     "\x1b[2;60H"},
    {"a narrow window's scrolls redraw what the terminal has of it, once",
     [](Screen& s, AnsiRenderer&) {
       s.set_window(Rect{58, 19, 62, 21});
       s.write("abcde\nfghij\nk");
     },
     // Row 19 written, then rows 19 and 20 redrawn once for both scrolls.
     "\x1b[19;58Habc\x1b[19;58Hfgh\x1b[20;58H   \x1b[20;59H"},
    {"the redraw draws what the terminal has",
     [](Screen& s, AnsiRenderer& r) {
       s.go_to(55, 1);
       s.write("abcdefghij");
       s.go_to(1, 22);
       s.write("zz");
       r.redraw(s);
     },
     "\x1b[r\x1b[0m\x1b[2J\x1b[1;55Habcdef\x1b[20;3H"},
    // The terminal's last column, not the model's, holds the pending wrap after it.
    {"a row end erased is cut at the edge",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(55, 3);
       s.clear_to_end_of_line();
     },
     "\x1b[3;55H\x1b[6X"},
    {"a row end erased beyond it sends nothing",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(65, 3);
       s.clear_to_end_of_line();
     },
     "\x1b[3;60H"},
    // The row pushed out of the terminal's last row is one the model has below it.
    {"a line inserted in the terminal's rows, nothing redrawn",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(1, 21);
       s.write("next");
       s.go_to(1, 3);
       s.insert_line();
     },
     "\x1b[1;20r\x1b[3H\x1b[L\x1b[r\x1b[3H"},
    {"a character cut short in the last column",
     [](Screen& s, AnsiRenderer&) {
       s.go_to(59, 3);
       s.write("a\xe4");
     },
     "\x1b[3;59Ha?\x1b[3;60H"},
};

TEST(AnsiClipped, NothingBeyondASmallerTerminal) {
  for (const auto& c : kClipCases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    AnsiRenderer r;
    s.set_observer(&r);
    r.set_terminal_cursor(1, 1);
    r.set_terminal_size(60, 20);
    c.run(s, r);
    r.prepare_flush(s);
    EXPECT_BYTES(r.pending(), c.bytes);
  }
}

// The lead byte in the last column of a terminal two columns wide: the redraw leaves the
// terminal's cursor on it, in the column where the model's cursor is shown.
TEST(AnsiClipped, ALeadByteInTheLastColumnAfterAResize) {
  Screen s(12, 2);
  AnsiRenderer r;
  s.set_observer(&r);
  r.set_terminal_cursor(1, 1);
  s.write(" \xe4");
  r.prepare_flush(s);
  r.mark_sent();
  r.set_terminal_size(2, 1);
  r.redraw(s);
  r.prepare_flush(s);
  EXPECT_BYTES(r.pending(), "\x1b[r\x1b[0m\x1b[2J ?\x1b[1;2H");
}

TEST(AnsiClipped, FaultTailAtTheNearestCell) {
  Screen s(80, 25);
  AnsiRenderer r;
  s.set_observer(&r);
  r.set_terminal_size(60, 20);
  s.set_cursor(70, 22);
  con::Renderer::TailRoom room;
  EXPECT_BYTES(std::string(r.fault_tail(s, room)), "\x1b[20;60H");
}

// The same operations on the same model, on a renderer that has never been resized and on
// one that went down to 60 by 20 and back: once both have drawn the whole screen, every
// byte is the same.
TEST(AnsiClipped, BackToFullSizeTheBytesAreAsBefore) {
  Screen never(80, 25), resized(80, 25);
  AnsiRenderer a, b;
  never.set_observer(&a);
  resized.set_observer(&b);
  const auto both = [&](const std::function<void(Screen&)>& run) {
    run(never);
    run(resized);
  };
  both([](Screen& s) { write_lines(s, 30, std::string(60, '-') + "hidden"); });
  b.set_terminal_size(60, 20);
  b.redraw(resized);
  b.prepare_flush(resized);
  EXPECT_EQ(b.take_pending().find("hid"), std::string::npos);
  both([](Screen& s) {
    s.go_to(1, 3);
    s.delete_line();
    s.write("typed while small");
  });
  b.prepare_flush(resized);
  b.mark_sent();
  b.set_terminal_size(80, 25);
  for (auto [renderer, screen] : {std::pair{&a, &never}, std::pair{&b, &resized}}) {
    renderer->redraw(*screen);
    renderer->prepare_flush(*screen);
  }
  EXPECT_BYTES(b.take_pending(), a.take_pending());
  both([](Screen& s) {
    s.go_to(1, 25);
    s.write("scrolls\nthe screen");
    s.go_to(1, 4);
    s.delete_line();
    s.set_window(kSmall);
    s.set_attr(0x2E);
    s.clear_window();
    s.write("in the window, long enough to wrap and to scroll it " + std::string(200, '+'));
  });
  a.prepare_flush(never);
  b.prepare_flush(resized);
  EXPECT_BYTES(b.take_pending(), a.take_pending());
}

// A terminal resized to more than the model moves no rows the model does not span, like
// one larger from the start.
TEST(AnsiClipped, ResizedLargerIsLargerFromTheStart) {
  for (const auto& [cols, rows] : {std::pair{90u, 25u}, std::pair{80u, 30u}}) {
    SCOPED_TRACE(std::to_string(cols) + "x" + std::to_string(rows));
    Screen s1(80, 25), s2(80, 25);
    AnsiRenderer sized, flagged;
    s1.set_observer(&sized);
    s2.set_observer(&flagged);
    sized.set_terminal_size(cols, rows);
    flagged.set_terminal_larger(rows > 25, cols > 80);
    for (Screen* s : {&s1, &s2}) {
      s->go_to(1, 7);
      s->delete_line();
      s->go_to(1, 25);
      s->write("\n");
    }
    sized.prepare_flush(s1);
    flagged.prepare_flush(s2);
    EXPECT_BYTES(sized.pending(), flagged.pending());
    // Wider: the rows redrawn, not deleted; taller: deleted inside a region.
    EXPECT_NE(sized.pending().find(cols > 80 ? "\x1b[80X" : "\x1b[1;25r"), std::string::npos)
        << testsupport::escaped(sized.pending());
  }
}

// Output that is not a terminal: the same model, text and line feeds only.
struct PlainCase {
  const char* name;
  std::function<void(Screen&)> run;
  std::string bytes;
};

TEST(PlainRender, TextAndLineFeedsOnly) {
  const std::string blanks4(4, ' ');
  const std::vector<PlainCase> cases = {
      {"text and line ends", [](Screen& s) { s.write("ab\ncd\n"); }, "ab\ncd\n"},
      {"no colour, no position",
       [](Screen& s) {
         s.set_attr(0x1F);
         s.write("a");
         s.go_to(40, 10);
         s.write("b\r\bc");
       },
       "abc"},
      {"wrap is a line feed", [](Screen& s) { s.write(std::string(80, 'x') + "y"); },
       std::string(80, 'x') + "\ny"},
      {"escape dropped, control bytes kept",
       [](Screen& s) {
         s.write(
             "a\x1b"
             "b\x07");
       },
       "ab\x07"},
      {"tab is blanks", [](Screen& s) { s.write("ab\tc"); }, "ab      c"},
      {"line end on the bottom row",
       [](Screen& s) {
         s.go_to(1, 25);
         s.write("ab\ncd");
       },
       "ab\n\rcd"},
      {"wrap on the bottom row",
       [](Screen& s) {
         s.go_to(80, 25);
         s.write("xy");
       },
       "x\n\ry"},
      {"line end above the bottom row",
       [](Screen& s) {
         s.go_to(1, 24);
         s.write("ab\ncd\nef");
       },
       "ab\ncd\n\ref"},
      {"clear of the whole screen writes nothing",
       [](Screen& s) {
         s.write("ab");
         s.clear_window();
         s.write("c");
       },
       "abc"},
      {"clear of a small window writes its blanks",
       [](Screen& s) {
         s.set_window(Rect{30, 10, 33, 12});
         s.clear_window();
         s.write("a");
       },
       blanks4 + "\n" + blanks4 + "\n" + blanks4 + "a"},
      // As a smaller window's clear: the blanks that replace the row's end.
      {"row end erased writes its blanks",
       [](Screen& s) {
         s.write("abcdef");
         s.go_to(76, 1);
         s.clear_to_end_of_line();
         s.write("x");
       },
       "abcdef     x"},
      {"row end erased in a small window writes blanks to its right column",
       [](Screen& s) {
         s.set_window(Rect{30, 10, 33, 12});
         s.write("a");
         s.clear_to_end_of_line();
       },
       "a   "},
      // As a deletion: the moved rows are not written again.
      {"line inserted writes nothing",
       [](Screen& s) {
         s.write("ab\ncd");
         s.go_to(1, 1);
         s.insert_line();
         s.write("e");
       },
       "ab\ncde"},
      {"small window scroll rewrites its rows",
       [](Screen& s) {
         s.set_window(Rect{30, 10, 33, 12});
         s.write("ab\ncd\nef\ngh");
       },
       "ab\ncd\nef\ncd  \nef  \n    gh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    PlainRenderer r;
    s.set_observer(&r);
    c.run(s);
    r.prepare_flush(s);
    EXPECT_BYTES(r.pending(), c.bytes);
  }
}

}  // namespace

// The ANSI renderer's bytes fed to a real terminal emulator: every cell must show the
// screen model's character and attribute, in particular after rows moved by the terminal
// itself (line deletion, scrolling regions) and by redrawing; and bytes 127 to 255 and the
// control bytes placed as text never move what the terminal shows away from the model.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "pty_harness.hpp"
#include "support/sent_bytes.hpp"
#include "support/utf8.hpp"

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
  // Whether the model's clear of the whole screen comes after what lies beyond the model
  // was drawn, which it then erases.
  bool erased = false;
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
    // Inserted lines and erased row ends: by the terminal where the window spans it, in a
    // region unless it is the whole height, else redrawn.
    {"InsertLineOnTheWholeScreen", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 30);
       s.go_to(7, 4);
       s.set_attr(0x4E);
       s.insert_line();
       s.go_to(1, 25);
       s.insert_line();
       s.go_to(1, 1);
       s.set_attr(0x17);
       s.insert_line();
     }},
    {"FullWidthWindowInsertsInARegion", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 24);
       s.set_window(Rect{1, 5, 80, 20});
       s.set_attr(0x1F);
       s.go_to(1, 3);
       s.insert_line();
       s.go_to(30, 16);
       s.set_attr(0x6A);
       s.insert_line();
       s.write("then text");
     }},
    {"NarrowWindowInsertsAndErasesRowEnds", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 24);
       s.set_window(Rect{30, 10, 50, 20});
       s.set_attr(0x2F);
       coloured_rows(s, 14);
       s.go_to(1, 2);
       s.set_attr(0x5C);
       s.insert_line();
       s.go_to(5, 3);
       s.set_attr(0x3E);
       s.clear_to_end_of_line();
       s.go_to(21, 11);
       s.clear_to_end_of_line();
     }},
    {"RowEndsErasedInColour", 80, 25,
     [](con::Screen& s) {
       coloured_rows(s, 30);
       for (std::uint8_t row = 2; row <= 25; row += 3) {
         s.go_to(static_cast<std::uint8_t>(row * 3), row);
         s.set_attr(static_cast<std::uint8_t>(0x10 * (row % 8) + 0x0E));
         s.clear_to_end_of_line();
       }
     }},
    {"InsertLineOnATallerTerminal", 80, 30,
     [](con::Screen& s) {
       coloured_rows(s, 28);
       s.go_to(1, 7);
       s.set_attr(0x3B);
       s.insert_line();
       s.clear_to_end_of_line();
     }},
    {"InsertLineOnAWiderTerminal", 90, 25,
     [](con::Screen& s) {
       coloured_rows(s, 28);
       s.go_to(1, 7);
       s.set_attr(0x3B);
       s.insert_line();
       s.go_to(70, 8);
       s.clear_to_end_of_line();
     }},
    // Blank beyond the model, its rows move on the terminal where the rows they free are
    // blank in the default background, and are redrawn where they are not.
    {"ErasedWiderTerminalScrollsAndDeletes", 90, 30,
     [](con::Screen& s) {
       s.set_attr(0x0E);
       s.write("in the default background\n");
       coloured_rows(s, 28);
       s.set_attr(0x0B);
       s.write(std::string(200, '>') + "\n");
       s.go_to(1, 7);
       s.delete_line();
       s.go_to(1, 9);
       s.insert_line();
       s.set_window(Rect{1, 5, 80, 12});
       s.write("\n\n\n\n\n\n\n\n\nin a region");
     },
     true},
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
  // What lies beyond the model must stay as it was.
  std::string outside;
  for (int row = 1; row <= c.rows; ++row) {
    const int from = row > model.height() ? 1 : model.width() + 1;
    if (from > c.cols) continue;
    outside += "\x1b[" + std::to_string(row) + ";" + std::to_string(from) + "H" +
               std::string(static_cast<std::size_t>(c.cols - from + 1), '#');
  }
  terminal.feed(outside + "\x1b[H");
  if (c.erased) model.clear_window();
  c.run(model);
  renderer.prepare_flush(model);
  terminal.feed(renderer.pending());
  for (int y = 1; y <= c.rows; ++y) {
    for (int x = 1; x <= c.cols; ++x) {
      const bool in_model = x <= model.width() && y <= model.height();
      Cell want = shown_as(c.erased ? ' ' : '#', 7);
      if (in_model) {
        const con::Cell& m = model.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
        want = shown_as(static_cast<char>(m.ch), m.attr);
      }
      const Cell got = vtcell::compared_with(terminal.cell(x, y), want);
      ASSERT_TRUE(same(got, want)) << "cell " << x << "," << y << "\n" << terminal.rows_dump();
    }
  }
  EXPECT_EQ(terminal.cursor(), (Position{model.cursor_x(), model.cursor_y()}));
}

INSTANTIATE_TEST_SUITE_P(Render, RenderOnTerminal, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 80 by 25 model on a terminal resized smaller: drawn again from the model, then
// changed, nothing reaches beyond the terminal's size and every cell it has shows the
// model; resized back, every cell of the model shows.
struct ClipCase {
  const char* name;
  int cols, rows;
  std::function<void(con::Screen&)> before, after;  // the resize comes between them
};

void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.name;
}

void in_window(con::Screen& s, const Rect& window, std::uint8_t attr) {
  s.set_window(window);
  s.set_attr(attr);
  s.clear_window();
  coloured_rows(s, 14);
  s.write("and text that wraps in the window, long enough to scroll it more than once");
}

const ClipCase kClipCases[] = {
    {"WholeScreenScrollsAndDeletesBelowTheTerminal", 60, 20,
     [](con::Screen& s) { coloured_rows(s, 30); },
     [](con::Screen& s) {
       coloured_rows(s, 3);
       s.go_to(1, 4);
       s.set_attr(0x5E);
       s.delete_line();
       s.go_to(1, 22);
       s.delete_line();
       s.go_to(40, 25);
       s.write(std::string(100, '*'));
     }},
    {"FullWidthWindowGoesOnBelow", 70, 12,
     [](con::Screen& s) {
       coloured_rows(s, 24);
       s.set_window(Rect{1, 5, 80, 20});
     },
     [](con::Screen& s) {
       s.go_to(1, 3);
       s.set_attr(0x1F);
       s.delete_line();
       s.go_to(60, 16);
       coloured_rows(s, 5);
     }},
    {"SmallWindowAcrossTheCorner", 40, 15, [](con::Screen& s) { coloured_rows(s, 24); },
     [](con::Screen& s) {
       in_window(s, Rect{30, 10, 50, 20}, 0x2F);
       s.go_to(1, 2);
       s.set_attr(0x4B);
       s.delete_line();
     }},
    {"WindowWhollyBeyond", 40, 15, [](con::Screen& s) { coloured_rows(s, 10); },
     [](con::Screen& s) {
       in_window(s, Rect{45, 17, 70, 24}, 0x6A);
     }},
    {"OnlyTheLastRowsCut", 80, 21, [](con::Screen& s) { coloured_rows(s, 26); },
     [](con::Screen& s) {
       s.set_attr(0x3C);
       s.clear_window();
       coloured_rows(s, 27);
     }},
    {"OnlyTheLastColumnsCut", 50, 25, [](con::Screen& s) { coloured_rows(s, 22); },
     [](con::Screen& s) {
       s.go_to(45, 24);
       s.set_attr(0x71);
       s.write(std::string(90, '#') + "\n\n");
       s.go_to(1, 10);
       s.delete_line();
     }},
    {"InsertedAndErasedBelowAndBesideTheTerminal", 60, 20,
     [](con::Screen& s) { coloured_rows(s, 30); },
     [](con::Screen& s) {
       s.go_to(1, 4);
       s.set_attr(0x5E);
       s.insert_line();
       s.go_to(1, 22);
       s.insert_line();
       s.go_to(50, 6);
       s.clear_to_end_of_line();
       s.go_to(61, 7);
       s.clear_to_end_of_line();
       s.set_window(Rect{40, 15, 70, 24});
       s.go_to(1, 2);
       s.insert_line();
     }},
    {"TwoByTwo", 2, 2, [](con::Screen& s) { coloured_rows(s, 3); },
     [](con::Screen& s) {
       coloured_rows(s, 30);
       s.go_to(1, 1);
       s.delete_line();
       s.go_to(1, 2);
       s.delete_line();
     }},
};

// Every cell the terminal has shows the model's, and the cursor is the model's or the
// nearest cell the terminal has.
testing::AssertionResult shows_model(const VtScreen& terminal, const con::Screen& model) {
  for (int y = 1; y <= terminal.rows(); ++y) {
    for (int x = 1; x <= terminal.cols(); ++x) {
      const con::Cell& m = model.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
      const Cell want = shown_as(static_cast<char>(m.ch), m.attr);
      const Cell got = vtcell::compared_with(terminal.cell(x, y), want);
      if (auto same_cell = same(got, want); !same_cell) {
        return same_cell << " at cell " << x << "," << y << "\n" << terminal.rows_dump();
      }
    }
  }
  const Position nearest = nearest_cell(terminal, Position{model.cursor_x(), model.cursor_y()});
  if (terminal.cursor() != nearest) {
    return testing::AssertionFailure() << "cursor at " << terminal.cursor() << ", want " << nearest;
  }
  return testing::AssertionSuccess();
}

class ClippedOnTerminal : public testing::TestWithParam<ClipCase> {};

TEST_P(ClippedOnTerminal, NothingBeyondItAndAllBackOnceLargeAgain) {
  const ClipCase& c = GetParam();
  con::Screen model(80, 25);
  con::AnsiRenderer renderer;
  renderer.set_terminal_cursor(1, 1);
  model.set_observer(&renderer);
  c.before(model);
  renderer.mark_sent();

  renderer.set_terminal_size(static_cast<unsigned>(c.cols), static_cast<unsigned>(c.rows));
  renderer.redraw(model);
  c.after(model);
  renderer.prepare_flush(model);
  const std::string small = renderer.take_pending();
  EXPECT_TRUE(stays_within(small, c.cols, c.rows, 80, 25));
  VtScreen terminal(c.cols, c.rows);
  terminal.feed(small);
  EXPECT_TRUE(shows_model(terminal, model));

  renderer.set_terminal_size(80, 25);
  renderer.redraw(model);
  renderer.prepare_flush(model);
  terminal.resize(80, 25);
  terminal.feed(renderer.take_pending());
  EXPECT_TRUE(shows_model(terminal, model));
}

INSTANTIATE_TEST_SUITE_P(Render, ClippedOnTerminal, testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Where `bytes` hold a byte from 127 on that is no part of a whole, well-formed UTF-8
// character from U+00A0 on: DEL, a C1 control in one byte or in two, a byte that begins or
// continues nothing, a character cut short. npos if nowhere.
std::size_t loose_byte(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x7F) {
      ++i;
      continue;
    }
    const std::size_t length = testsupport::whole_character(bytes, i);
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

// Every cell of the model that holds a printable character below 127 shows it, DEL and the
// other control bytes show as '?', NUL as the blank that was there, and the cursor is the
// model's.
testing::AssertionResult shows_model_text(const VtScreen& terminal, const con::Screen& model) {
  for (int y = 1; y <= model.height(); ++y) {
    for (int x = 1; x <= model.width(); ++x) {
      const std::uint8_t ch =
          model.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)).ch;
      if (ch > 127) continue;
      const char32_t want = ch == 0 ? U' ' : ch == 127 || ch < ' ' ? U'?' : ch;
      if (terminal.cell(x, y).ch != want) {
        return testing::AssertionFailure() << "cell " << x << "," << y << " shows U+" << std::hex
                                           << static_cast<unsigned>(terminal.cell(x, y).ch)
                                           << ", the model holds " << std::dec << int{ch} << "\n"
                                           << terminal.rows_dump();
      }
    }
  }
  const Position model_cursor{model.cursor_x(), model.cursor_y()};
  if (terminal.cursor() != model_cursor) {
    return testing::AssertionFailure()
           << "terminal cursor " << terminal.cursor() << ", model " << model_cursor << "\n"
           << terminal.rows_dump();
  }
  return testing::AssertionSuccess();
}

// The byte under test, `times` over, among what may stand around it.
struct Surrounding {
  const char* name;
  std::string before;
  int times;
  std::string after;
  // Holds no byte of 128 to 159 inside a well-formed character: fit for a terminal that
  // takes those as controls too.
  bool for_8_bit;
};

const Surrounding kSurroundings[] = {
    {"Alone", "", 1, "", true},
    {"Twice", "", 2, "", true},
    {"AfterC2", "\xc2", 1, "", true},
    {"AfterE0", "\xe0", 1, "", true},
    {"AfterAWholeCharacter", "\xc3\xa9", 1, "", true},
    {"BeforeA9", "", 1, "\xa9", true},
    {"AfterC3", "\xc3", 1, "", false},
    {"LastOfThree", "\xe2\x82", 1, "", false},
    {"Before85", "", 1, "\x85", false},
};

void PrintTo(const Surrounding& s, std::ostream* out) {
  *out << s.name;
}

enum class Decoding { kUtf8, kEightBit };
enum class Pace { kWhole, kByteByByte };

// Bytes 127 to 255 and the control bytes the screen places, each written in its surrounding
// at the top row (where a C1 reverse index would scroll), the bottom row (where a next line
// or an index would) and across the right edge, with text around: whole, or a byte at a
// time with each flushed as a typed key's echo is. No byte goes out loose, no control byte
// goes out at all, and the terminal shows the model's text and cursor.
class HighBytes : public testing::TestWithParam<std::tuple<Surrounding, Decoding, Pace>> {};

// A model drawn on a terminal, keeping every byte sent and every answer.
struct Drawn {
  explicit Drawn(Decoding decoding)
      : terminal(80, 25,
                 [this](const char* bytes, std::size_t len) { answered.append(bytes, len); }) {
    terminal.set_utf8(decoding == Decoding::kUtf8);
    renderer.set_terminal_cursor(1, 1);
    model.set_observer(&renderer);
  }
  void flush() {
    renderer.prepare_flush(model);
    sent += renderer.pending();
    terminal.feed(renderer.take_pending());
  }
  void write_at(std::uint8_t x, std::uint8_t y, std::string_view text, Pace pace) {
    model.go_to(x, y);
    if (pace == Pace::kWhole) {
      model.write(text);
    } else {
      for (std::size_t i = 0; i < text.size(); ++i) {
        model.write(text.substr(i, 1));
        flush();
      }
    }
    flush();
  }

  con::Screen model{80, 25};
  con::AnsiRenderer renderer;
  std::string answered;
  VtScreen terminal;
  std::string sent;
};

TEST_P(HighBytes, NeverMoveTheTerminalAwayFromTheModel) {
  const auto& [around, decoding, pace] = GetParam();
  std::vector<int> bytes;
  for (int b = 0; b <= 255; ++b) {
    if (b >= 127 || (b < 32 && b != '\b' && b != '\t' && b != '\n' && b != '\r' && b != 27)) {
      bytes.push_back(b);
    }
  }
  for (const int b : bytes) {
    SCOPED_TRACE("byte " + std::to_string(b));
    const std::string character =
        around.before + std::string(static_cast<std::size_t>(around.times), static_cast<char>(b)) +
        around.after;
    Drawn drawn(decoding);
    drawn.write_at(1, 1, "top" + character + "end", pace);
    drawn.write_at(1, 25, "bottom" + character + "end", pace);
    drawn.write_at(75, 12, "edge" + character + "wrap", pace);
    EXPECT_EQ(loose_byte(drawn.sent), std::string_view::npos) << escaped(drawn.sent);
    EXPECT_EQ(testsupport::stray_byte(drawn.sent), std::string_view::npos) << escaped(drawn.sent);
    EXPECT_TRUE(shows_model_text(drawn.terminal, drawn.model));
    EXPECT_EQ(escaped(drawn.answered), "");
  }
}

std::vector<std::tuple<Surrounding, Decoding, Pace>> high_byte_cases() {
  std::vector<std::tuple<Surrounding, Decoding, Pace>> cases;
  for (const Surrounding& around : kSurroundings) {
    for (const Decoding decoding : {Decoding::kUtf8, Decoding::kEightBit}) {
      if (decoding == Decoding::kEightBit && !around.for_8_bit) continue;
      for (const Pace pace : {Pace::kWhole, Pace::kByteByByte}) {
        cases.emplace_back(around, decoding, pace);
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Render, HighBytes, testing::ValuesIn(high_byte_cases()), [](const auto& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Decoding::kUtf8 ? "Utf8" : "EightBit") +
             (std::get<2>(info.param) == Pace::kWhole ? "Whole" : "ByteByByte");
    });

}  // namespace
}  // namespace termtest

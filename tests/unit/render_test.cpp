#include "console/render.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

class AnsiTest : public ::testing::Test {
 protected:
  AnsiTest() {
    screen.set_observer(&ansi);
    ansi.set_terminal_cursor(1, 1);
  }
  // What the console would write out now.
  std::string flush() {
    ansi.prepare_flush(screen);
    return ansi.take_pending();
  }

  Screen screen{80, 25};
  AnsiRenderer ansi;
};

TEST_F(AnsiTest, PlainLineEndIsCrLf) {
  screen.write("ab\n");
  EXPECT_BYTES(flush(), "ab\r\n");
  screen.write("cd");
  EXPECT_BYTES(flush(), "cd");
  EXPECT_BYTES(flush(), "");
}

TEST_F(AnsiTest, JumpsUsePositionSequenceAndNoMoveWhenAlreadyThere) {
  struct Case {
    std::uint8_t x, y;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {20, 10, "x"},          {1, 1, "\x1b[Hx"}, {1, 7, "\x1b[7Hx"}, {30, 12, "\x1b[12;30Hx"},
      {5, 10, "\x1b[10;5Hx"}, {1, 11, "\r\nx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    ASSERT_TRUE(screen.go_to(20, 10));
    ansi.set_terminal_cursor(20, 10);
    ASSERT_TRUE(screen.go_to(c.x, c.y));
    screen.write("x");
    EXPECT_BYTES(ansi.take_pending(), c.bytes);
  }
}

TEST_F(AnsiTest, PositionIsBroughtOnlyAtFlush) {
  ASSERT_TRUE(screen.go_to(10, 5));
  EXPECT_BYTES(ansi.pending(), "");
  EXPECT_BYTES(flush(), "\x1b[5;10H");
  EXPECT_BYTES(flush(), "");
}

TEST_F(AnsiTest, AttributeIsSentBeforeTheNextCharacterOnlyAndOnce) {
  struct Case {
    std::uint8_t from, to;
    const char* sgr;
  };
  const std::vector<Case> cases = {
      {7, 15, "\x1b[1m"},
      {15, 7, "\x1b[22m"},
      {7, 0x2F, "\x1b[1;42m"},
      {0x2F, 0x2F, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Screen s(80, 25);
    AnsiRenderer r(c.from);
    s.set_observer(&r);
    r.set_terminal_cursor(1, 1);
    s.set_attr(c.from);
    s.write("a");
    s.set_attr(c.to);
    r.prepare_flush(s);
    EXPECT_BYTES(r.pending(), "a");
    s.write("bc");
    EXPECT_BYTES(r.pending(), std::string("a") + c.sgr + "bc");
    EXPECT_EQ(r.shown_attr(), c.to);
  }
}

TEST_F(AnsiTest, AttributeSetAndSetBackSendsNothing) {
  screen.set_attr(0x1E);
  screen.set_attr(7);
  screen.write("x");
  EXPECT_BYTES(flush(), "x");
}

TEST(SgrChange, PaletteOrderBoldAndBlink) {
  struct Case {
    std::uint8_t from, to;
    const char* sgr;
  };
  const std::vector<Case> cases = {
      {7, 7, ""},
      {7, 0, "\x1b[30m"},
      {7, 1, "\x1b[34m"},
      {7, 2, "\x1b[32m"},
      {7, 3, "\x1b[36m"},
      {7, 4, "\x1b[31m"},
      {7, 5, "\x1b[35m"},
      {7, 6, "\x1b[33m"},
      {1, 7, "\x1b[39m"},
      {7, 0x17, "\x1b[44m"},
      {7, 0x47, "\x1b[41m"},
      {7, 0x67, "\x1b[43m"},
      {7, 0x37, "\x1b[46m"},
      {0x17, 7, "\x1b[49m"},
      {7, 0x70, "\x1b[30;47m"},
      {7, 9, "\x1b[1;34m"},
      {7, 15, "\x1b[1m"},
      {15, 7, "\x1b[22m"},
      {9, 12, "\x1b[31m"},
      {7, 0x87, "\x1b[5m"},
      {0x87, 7, "\x1b[25m"},
      {7, 0x2F, "\x1b[1;42m"},
      {0x2F, 7, "\x1b[22;49m"},
      {7, 0xCE, "\x1b[1;5;33;41m"},
      {0xCE, 0xCE, ""},
  };
  for (const auto& c : cases) {
    std::string sgr;
    con::sgr_change(sgr, c.from, c.to);
    EXPECT_BYTES(sgr, c.sgr) << "from " << int{c.from} << " to " << int{c.to};
  }
}

TEST(SgrChange, AppendsToWhatIsThere) {
  std::string out = "a";
  con::sgr_change(out, 7, 15);
  con::sgr_change(out, 15, 15);
  EXPECT_BYTES(out, "a\x1b[1m");
}

// Start-up: the reset waits for the question to take it along, and the terminal shows the
// default attribute after it, whatever it showed before.
TEST(AnsiStartUp, ResetThenTheQuestion) {
  AnsiRenderer r(0x1F);
  r.start();
  EXPECT_BYTES(r.pending(), "\x1b[0m");
  EXPECT_EQ(r.shown_attr(), con::kDefaultAttr);
  EXPECT_BYTES(AnsiRenderer::cursor_question(), "\x1b[6n");
  r.mark_sent();
  EXPECT_BYTES(r.pending(), "");
}

// With no usable answer the terminal's cursor is sent home, and known to be there.
TEST(AnsiStartUp, HomeWithoutAnAnswer) {
  Screen s(80, 25);
  AnsiRenderer r;
  s.set_observer(&r);
  s.set_cursor(1, 1);
  r.home();
  s.write("x");
  r.prepare_flush(s);
  EXPECT_BYTES(r.pending(), "\x1b[Hx");
}

// After a fault: a full position of the model's cursor after the pending bytes, which
// stay as they were; nothing for a file.
TEST(FaultTail, PositionOfTheModelsCursor) {
  struct Case {
    std::uint8_t x, y;
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {1, 1, "\x1b[H"},
      {1, 7, "\x1b[7H"},
      {30, 12, "\x1b[12;30H"},
      {255, 255, "\x1b[255;255H"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    Screen s(255, 255);
    AnsiRenderer ansi;
    PlainRenderer plain;
    s.set_observer(&ansi);
    ansi.set_terminal_cursor(1, 1);
    s.write("ab");
    s.set_cursor(c.x, c.y);
    con::Renderer::TailRoom room;
    EXPECT_BYTES(std::string(ansi.fault_tail(s, room)), c.bytes);
    EXPECT_BYTES(ansi.pending(), "ab");
    EXPECT_TRUE(plain.fault_tail(s, room).empty());
  }
}

TEST_F(AnsiTest, WholeScreenScrollIsLineFeedOnBottomRow) {
  ASSERT_TRUE(screen.go_to(1, 25));
  screen.write("ab\n");
  EXPECT_BYTES(flush(), "\x1b[25Hab\r\n");
  screen.write("cd");
  EXPECT_BYTES(flush(), "cd");
  // The new row takes the terminal's current background: the attribute comes first.
  screen.set_attr(0x17);
  screen.write("\n");
  EXPECT_BYTES(flush(), "\x1b[44m\r\n");
  EXPECT_EQ(screen.cell(1, 23).ch, 'a');
  EXPECT_EQ(screen.cell(1, 24).ch, 'c');
  EXPECT_EQ(screen.cell(1, 25), (Cell{' ', 0x17}));
}

// Each case's edits on an 80 by 25 screen, from the terminal's cursor at 1,1, and the
// bytes of the update that follows.
struct UpdateCase {
  const char* name;
  std::function<void(Screen&)> run;
  const char* bytes;
};

void expect_update_bytes(const std::vector<UpdateCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    AnsiRenderer r;
    s.set_observer(&r);
    r.set_terminal_cursor(1, 1);
    c.run(s);
    r.prepare_flush(s);
    EXPECT_BYTES(r.pending(), c.bytes);
  }
}

// Cursor moves around wraps, and rows moved by scrolling and line deletion.
TEST_F(AnsiTest, WrapsScrollsAndDeletedLinesBytes) {
  expect_update_bytes({
      {"wrap to the next row",
       [](Screen& s) {
         s.go_to(79, 3);
         s.write("abc");
       },
       "\x1b[3;79Hab\r\nc"},
      {"back on the same row after the last column",
       [](Screen& s) {
         s.go_to(80, 3);
         s.write("a");
         s.go_to(78, 3);
         s.write("b");
       },
       "\x1b[3;80Ha\x1b[3;78Hb"},
      {"same column again",
       [](Screen& s) {
         s.go_to(80, 3);
         s.write("a");
         s.go_to(80, 3);
         s.write("b");
       },
       "\x1b[3;80Ha\x1b[3;80Hb\r\n"},
      {"wrap in a window reaching the last column",
       [](Screen& s) {
         s.set_window(Rect{41, 5, 80, 10});
         s.go_to(40, 1);
         s.write("ab");
       },
       "\x1b[5;80Ha\x1b[6;41Hb"},
      {"wrap on the bottom row scrolls",
       [](Screen& s) {
         s.go_to(79, 25);
         s.write("xyz");
       },
       "\x1b[25;79Hxy\r\nz"},
      // Rows that move: the terminal moves them itself when the window spans its width,
      // in a scrolling region unless the window is its full height; otherwise the rows are
      // redrawn, a blank end of a row erased rather than written.
      {"line deleted on the whole screen",
       [](Screen& s) {
         s.go_to(1, 3);
         s.set_attr(0x1F);
         s.delete_line();
       },
       "\x1b[1;44m\x1b[3H\x1b[M"},
      {"line deleted in a full-width window",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 20});
         s.go_to(1, 3);
         s.delete_line();
       },
       "\x1b[5;20r\x1b[7H\x1b[M\x1b[r\x1b[7H"},
      {"full-width window scrolls in its region",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 20});
         s.go_to(1, 16);
         s.write("z\n");
       },
       "\x1b[20Hz\x1b[5;20r\x1b[20H\n\x1b[r\x1b[20H"},
      {"narrow window redraws, short blank ends written",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 12, 3});
         s.write("abcde\n");
       },
       "\x1b[2;10Habc\x1b[3;10Hde\x1b[2;10Hde \x1b[3;10H   \b\b\b"},
      {"narrow window redraws, long blank ends erased",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 19, 3});
         s.write("abc\nd\n");
       },
       "\x1b[2;10Habc\x1b[3;10Hd\x1b[2;10Hd\x1b[9X\x1b[3;10H\x1b[10X"},
  });
}

// A line inserted, and a row's end erased: by the terminal itself where that gives the
// model's cells, the rest redrawn; the cursor stays where it was.
TEST(AnsiRowEdits, InsertedLinesAndErasedRowEndsBytes) {
  expect_update_bytes({
      {"line inserted on the whole screen, in the current background",
       [](Screen& s) {
         s.go_to(9, 3);
         s.set_attr(0x1F);
         s.insert_line();
       },
       "\x1b[1;44m\x1b[3H\x1b[L\x1b[3;9H"},
      {"line inserted in a full-width window, in its region",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 20});
         s.go_to(1, 3);
         s.insert_line();
       },
       "\x1b[5;20r\x1b[7H\x1b[L\x1b[r\x1b[7H"},
      {"line inserted in a narrow window, its rows redrawn",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 12, 3});
         s.write("ab");
         s.go_to(1, 1);
         s.insert_line();
       },
       "\x1b[2;10Hab\b\b   \x1b[3;10Hab \x1b[2;10H"},
      {"line inserted in a one-row window, the row erased",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 5});
         s.write("ab");
         s.insert_line();
       },
       "\x1b[5Hab\r\x1b[80X\x1b[5;3H"},
      {"row end erased on the whole screen",
       [](Screen& s) {
         s.go_to(5, 3);
         s.set_attr(0x1F);
         s.clear_to_end_of_line();
       },
       "\x1b[3;5H\x1b[1;44m\x1b[76X"},
      {"row end erased up to the window's right column",
       [](Screen& s) {
         s.set_window(Rect{30, 10, 50, 20});
         s.go_to(4, 2);
         s.clear_to_end_of_line();
       },
       "\x1b[11;33H\x1b[18X"},
      {"the last column erased alone",
       [](Screen& s) {
         s.write("abc");
         s.go_to(80, 1);
         s.clear_to_end_of_line();
       },
       "abc\x1b[1;80H\x1b[1X"},
  });
}

// Rows a narrow window moves are drawn once an update, from the model: not at each
// scroll, and text placed in them meanwhile is not sent. A clear draws them first, so what
// the window showed until then reaches the terminal. A scrolling region, once set, serves
// every move of the update and is reset before it goes out.
TEST(AnsiOwedRows, DrawnOnceAnUpdateAndBeforeAClear) {
  expect_update_bytes({
      {"scrolls and text while owed",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 12, 3});
         s.write("ab\ncd\nef\ngh");
       },
       "\x1b[2;10Hab\x1b[3;10Hcd\x1b[2;10Hef \x1b[3;10Hgh \b"},
      {"a clear draws them first",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 12, 3});
         s.write("ab\ncd\nef");
         s.clear_window();
       },
       "\x1b[2;10Hab\x1b[3;10Hcd\x1b[2;10Hcd \x1b[3;10Hef \x1b[2;10H\x1b[3X\n\x1b[3X\x1b[2;10H"},
      {"a row end erased in them is not sent",
       [](Screen& s) {
         s.set_window(Rect{10, 2, 12, 3});
         s.write("ab\ncd\nef");
         s.go_to(1, 1);
         s.clear_to_end_of_line();
       },
       "\x1b[2;10Hab\x1b[3;10Hcd\x1b[2;10H   \x1b[3;10Hef \x1b[2;10H"},
      {"a region set once for the moves of an update",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 20});
         s.go_to(1, 16);
         s.write("a\nb\nc\n");
         s.delete_line();
       },
       "\x1b[20Ha\x1b[5;20r\x1b[20H\nb\r\nc\r\n\x1b[M\x1b[r\x1b[20H"},
      // A line feed there would scroll the region.
      {"no line feed from the region's bottom row",
       [](Screen& s) {
         s.set_window(Rect{1, 5, 80, 20});
         s.go_to(1, 16);
         s.write("a\n");
         s.set_window(Rect{1, 1, 80, 25});
         s.go_to(1, 21);
         s.write("x");
       },
       "\x1b[20Ha\x1b[5;20r\x1b[20H\n\x1b[21Hx\x1b[r\x1b[21;2H"},
  });
}

// The whole screen drawn again forgets what was owed: nothing is drawn twice.
TEST(AnsiOwedRows, ARedrawPaysThem) {
  Screen s(80, 25);
  AnsiRenderer owing, fresh;
  s.set_observer(&owing);
  owing.set_terminal_cursor(1, 1);
  s.set_window(Rect{30, 10, 50, 20});
  s.write(std::string(300, 'w'));
  owing.redraw(s);
  owing.prepare_flush(s);
  fresh.redraw(s);
  fresh.prepare_flush(s);
  EXPECT_BYTES(owing.pending(), fresh.pending());
}

// After a fault the region the pending bytes leave set goes before the cursor's position.
TEST(FaultTail, ResetsARegionLeftSet) {
  Screen s(80, 25);
  AnsiRenderer ansi;
  s.set_observer(&ansi);
  ansi.set_terminal_cursor(1, 1);
  s.set_window(Rect{1, 5, 80, 20});
  s.go_to(3, 16);
  s.write("\n");
  con::Renderer::TailRoom room;
  EXPECT_BYTES(std::string(ansi.fault_tail(s, room)), "\x1b[r\x1b[20H");
  ansi.prepare_flush(s);
  EXPECT_BYTES(std::string(ansi.fault_tail(s, room)), "\x1b[20H");
}

// A terminal wider than the model: its rows move for a window as wide as the model only
// while all beyond the model is blank in the default background and the freed row is too;
// otherwise the rows are drawn again.
TEST(AnsiWiderTerminal, RowsMoveOnceAllBeyondIsBlank) {
  struct Case {
    const char* name;
    std::function<void(Screen&, AnsiRenderer&)> before;
    std::uint8_t attr;  // of the scroll
    const char* moved;  // the bytes when the terminal moves the rows, else null
  };
  const std::vector<Case> cases = {
      {"nothing erased yet", [](Screen&, AnsiRenderer&) {}, 7, nullptr},
      {"after a clear of the whole screen", [](Screen& s, AnsiRenderer&) { s.clear_window(); }, 7,
       "\x1b[25H\n"},
      {"the freed row in colour", [](Screen& s, AnsiRenderer&) { s.clear_window(); }, 0x17,
       nullptr},
      {"after a clear in colour",
       [](Screen& s, AnsiRenderer&) {
         s.set_attr(0x17);
         s.clear_window();
       },
       7, nullptr},
      {"after a redraw", [](Screen& s, AnsiRenderer& r) { r.redraw(s); }, 0x0E,
       "\x1b[1;33m\x1b[25H\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    AnsiRenderer r;
    s.set_observer(&r);
    r.set_terminal_larger(false, true);
    r.set_terminal_cursor(1, 1);
    c.before(s, r);
    r.prepare_flush(s);
    r.mark_sent();
    s.set_attr(c.attr);
    s.go_to(1, 25);
    s.write("\n");
    r.prepare_flush(s);
    const std::string sent = r.take_pending();
    if (c.moved != nullptr) {
      EXPECT_BYTES(sent, c.moved);
      continue;
    }
    // Every row drawn again, each blank and so erased.
    std::size_t erased = 0;
    for (auto at = sent.find("\x1b[80X"); at != std::string::npos;
         at = sent.find("\x1b[80X", at + 1)) {
      ++erased;
    }
    EXPECT_EQ(erased, 25u) << testsupport::escaped(sent);
  }
}

// The cursor's visibility goes out at the end of an update, only when it changes, and
// again after a redraw once the program has hidden it.
TEST_F(AnsiTest, CursorVisibilitySentOnlyWhenItChanges) {
  ansi.set_cursor_hidden(true);
  screen.write("ab");
  EXPECT_BYTES(flush(), "ab\x1b[?25l");
  ansi.set_cursor_hidden(true);
  EXPECT_BYTES(flush(), "");
  ansi.set_cursor_hidden(false);
  ansi.set_cursor_hidden(true);
  EXPECT_BYTES(flush(), "");
  ansi.set_cursor_hidden(false);
  EXPECT_BYTES(flush(), "\x1b[?25h");
}

TEST(AnsiCursorVisibility, RedrawKeepsWhatTheProgramAskedFor) {
  struct Case {
    const char* name;
    std::function<void(AnsiRenderer&, Screen&)> before;  // then a redraw
    const char* cursor_bytes;                            // after the redrawn screen
  };
  const std::vector<Case> cases = {
      {"never hidden: nothing", [](AnsiRenderer&, Screen&) {}, ""},
      {"hidden: hidden again",
       [](AnsiRenderer& r, Screen& s) {
         r.set_cursor_hidden(true);
         r.prepare_flush(s);
         r.mark_sent();
       },
       "\x1b[?25l"},
      // The show was still to go out, and the redraw drops what was pending.
      {"shown again before the update: shown",
       [](AnsiRenderer& r, Screen& s) {
         r.set_cursor_hidden(true);
         r.prepare_flush(s);
         r.mark_sent();
         r.set_cursor_hidden(false);
       },
       "\x1b[?25h"},
      {"hidden and shown, both sent: nothing",
       [](AnsiRenderer& r, Screen& s) {
         r.set_cursor_hidden(true);
         r.prepare_flush(s);
         r.mark_sent();
         r.set_cursor_hidden(false);
         r.prepare_flush(s);
         r.mark_sent();
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen s(80, 25);
    AnsiRenderer r, never;
    for (AnsiRenderer* each : {&r, &never}) {
      s.set_observer(each);
      each->set_terminal_cursor(1, 1);
    }
    s.set_observer(&r);
    s.write("some text");
    r.prepare_flush(s);
    r.mark_sent();
    c.before(r, s);
    r.redraw(s);
    r.prepare_flush(s);
    never.redraw(s);
    never.prepare_flush(s);
    EXPECT_BYTES(r.pending(), std::string(never.pending()) + c.cursor_bytes);
  }
}

TEST_F(AnsiTest, EscapeInTextIsNeverSent) {
  screen.write("a\x1b[2Jb");
  EXPECT_BYTES(flush(), "a[2Jb");
}

// Bytes 127 to 255 go out as they are only as whole UTF-8 characters, their bytes one right
// after the other. Anything else sent before a character is whole cuts it short, and each
// of its bytes goes out as '?', as do DEL and any byte that begins or continues nothing.
struct HighByteCase {
  const char* name;
  std::uint8_t width, height;
  bool terminal_taller;
  std::uint8_t x, y;  // the cursor, on the terminal too
  std::function<void(Screen&)> run;
  const char* bytes;
};

std::function<void(Screen&)> writes(std::string text) {
  return [text](Screen& s) { s.write(text); };
}

const HighByteCase kHighByteCases[] = {
    {"a line deleted in a region between the bytes", 10, 9, true, 9, 1,
     [](Screen& s) {
       s.write("\xd9");
       s.delete_line();
       s.write("\x8b");
     },
     "?\x1b[1;9r\x1b[M\x1b[1;10H?\x1b[r\r\n"},
    {"an attribute change between the bytes", 80, 25, false, 1, 1,
     [](Screen& s) {
       s.write("\xc3");
       s.set_attr(0x0C);
       s.write("\xa9");
     },
     "?\x1b[1;31m?"},
    {"a move between the bytes", 80, 25, false, 1, 1,
     [](Screen& s) {
       s.write("\xc3");
       s.go_to(1, 2);
       s.write("x");
       s.go_to(2, 1);
       s.write("\xa9");
     },
     "?\r\nx\x1b[1;2H?"},
    {"the row's end between the bytes", 80, 25, false, 80, 1, writes("\xc3\xa9"), "?\r\n?"},
    // The terminal shows each in one cell, the model in two or three: a move after each.
    {"whole characters", 80, 25, false, 1, 1, writes("\xc3\xa9\xe2\x82\xac"),
     "\xc3\xa9\x1b[1;3H\xe2\x82\xac\x1b[1;6H"},
    {"128 to 159 inside characters", 80, 25, false, 1, 1, writes("\xc3\x80\xe2\x80\x94"),
     "\xc3\x80\x1b[1;3H\xe2\x80\x94\x1b[1;6H"},
    {"DEL and 155 alone", 80, 25, false, 1, 1,
     writes("a\x7f"
            "b\x9b"
            "c"),
     "a?b?c"},
    {"a byte beginning a character that never comes", 80, 25, false, 1, 1, writes("caf\xe9!"),
     "caf?!"},
    {"C2 with 133 would spell a control", 80, 25, false, 1, 1, writes("\xc2\x85z"), "??z"},
    {"133 after a whole character", 80, 25, false, 1, 1, writes("\xc3\xa9\x85z"),
     "\xc3\xa9\x1b[1;3H?z"},
    {"second bytes out of range", 80, 25, false, 1, 1, writes("\xe0\x9b\xed\xa0"), "????"},
};

TEST(AnsiHighBytes, ExactBytes) {
  for (const auto& c : kHighByteCases) {
    SCOPED_TRACE(c.name);
    Screen s(c.width, c.height);
    AnsiRenderer r;
    r.set_terminal_larger(c.terminal_taller, false);
    s.set_observer(&r);
    s.set_cursor(c.x, c.y);
    r.set_terminal_cursor(c.x, c.y);
    c.run(s);
    r.prepare_flush(s);
    EXPECT_BYTES(r.pending(), c.bytes);
  }
}

// The bytes of a typed character that come in two reads are echoed in two updates: the
// first goes out before the second is there.
TEST_F(AnsiTest, ACharacterCutByTheEndOfAnUpdate) {
  screen.write("\xc3");
  EXPECT_BYTES(flush(), "?");
  screen.write("\xa9");
  EXPECT_BYTES(flush(), "?");
  screen.write("\xc3\xa9");
  EXPECT_BYTES(flush(), "\xc3\xa9\x1b[1;5H");
}

TEST_F(AnsiTest, ClearWholeScreenIsEraseDisplay) {
  struct Case {
    const char* name;
    std::uint8_t attr;
    std::uint8_t x, y;  // where the terminal cursor is
    const char* bytes;
  };
  const std::vector<Case> cases = {
      {"cursor at home", 7, 1, 1, "\x1b[2J"},
      {"cursor elsewhere", 7, 11, 10, "\x1b[2J\x1b[H"},
      {"other attribute first", 0x1F, 1, 1, "\x1b[1;44m\x1b[2J"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(screen.go_to(c.x, c.y));
    ansi.set_terminal_cursor(c.x, c.y);
    screen.set_attr(c.attr);
    screen.clear_window();
    EXPECT_BYTES(flush(), c.bytes);
    screen.set_attr(7);
    flush();
  }
}

TEST_F(AnsiTest, ClearSmallWindowErasesEachRow) {
  ASSERT_TRUE(screen.set_window(Rect{30, 10, 50, 12}));
  screen.set_attr(0x1F);
  screen.clear_window();
  EXPECT_BYTES(flush(),
               "\x1b[1;44m"
               "\x1b[10;30H\x1b[21X\n\x1b[21X\n\x1b[21X\x1b[10;30H");
}

TEST_F(AnsiTest, EraseEchoBlanksTheCellBeforeTheCursor) {
  screen.write("ab");
  screen.write("\b \b");
  EXPECT_BYTES(flush(), "ab\b \b");
}

// A control byte the screen places goes out as '?', which takes its cell and leaves the
// terminal's cursor known; NUL sends nothing and the cursor is brought over it.
TEST_F(AnsiTest, ControlBytesOfTextShowAsAStandIn) {
  std::string placed;
  for (int b = 1; b < 32; ++b) {
    if (b != 8 && b != 9 && b != 10 && b != 13 && b != 27) placed.push_back(static_cast<char>(b));
  }
  struct Case {
    const char* name;
    std::uint8_t x, y;
    std::string text;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"every one placed", 1, 1, placed, std::string(26, '?')},
      {"in the last column, then text on the next row", 79, 2, "x\x0ey", "\x1b[2;79Hx?\r\ny"},
      {"erased like a character", 1, 5, "\x03\b \b", "\x1b[5H?\r \r"},
      {"NUL between letters", 1, 7, std::string("a\0b", 3), "\x1b[7Ha\x1b[7;3Hb"},
      {"NUL last", 1, 9, std::string("ab\0", 3), "\x1b[9Hab\x1b[9;4H"},
      {"NUL cuts a character short", 1, 11, std::string("\xc3\0\xa9", 3), "\x1b[11H?\x1b[11;3H?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(screen.go_to(c.x, c.y));
    screen.write(c.text);
    EXPECT_BYTES(flush(), c.bytes);
  }
}

}  // namespace

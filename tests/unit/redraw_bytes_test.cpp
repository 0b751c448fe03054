// The whole screen drawn again over an erased terminal: the exact bytes, for screens that
// hold every kind of cell a redraw treats apart. The bytes were taken from the renderer
// that sent the screen cell by cell, and must stay as they are: the terminal shows the
// same either way, but the figures of the bench and the terminal tests count them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"

namespace {

using con::AnsiRenderer;
using con::Screen;

// A screen, the terminal's size (0: the model's), and what is written on it.
struct RedrawCase {
  const char* name;
  int columns, rows;
  unsigned terminal_columns, terminal_rows;
  void (*fill)(Screen&);
  const char* bytes;
};

// `text` at (x, y) in `attr`.
void put(Screen& s, int x, int y, std::uint8_t attr, std::string_view text) {
  s.go_to(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y));
  s.set_attr(attr);
  s.write(text);
}

const RedrawCase kRedrawCases[] = {
    // Runs and blanks are looked at eight cells a step: each kind of end at each place.
    {"runs and gaps ending at each place of an eight-cell step", 32, 9, 0, 0,
     [](Screen& s) {
       using namespace std::string_view_literals;
       constexpr std::string_view kEnds = " \x7f\xff\x1f\0\xc3Z~"sv;
       for (int k = 0; k < 8; ++k) {
         const std::string run(static_cast<std::size_t>(k + 1), static_cast<char>('a' + k));
         const std::string gap(static_cast<std::size_t>(k + 1), ' ');
         put(s, 1, k + 1, 0x07, run + kEnds[k] + "tail" + gap + "end");
         // An end of another kind: the attribute changes.
         if (kEnds[k] == 'Z') put(s, k + 2, k + 1, 0x0A, "Z");
       }
       put(s, 3, 9, 0x17, "blanks on blue do not end it");
     },
     "\x1b[r\x1b[0m\x1b[2Ja tail end\r\nbb?tail  end\r\nccc?tail   end\r\ndddd?tai"
     "l    end\r\neeeee\x1b[5;7Htail\x1b[5;16Hend\r\nffffff?tail\x1b[6;18Hend\r\ng"
     "gggggg\x1b[1;32mZ\x1b[22;39mtail\x1b[7;20Hend\r\nhhhhhhhh~tail\x1b[8;22Hend"
     "\x1b[9;3H\x1b[44mblanks on blue do not end it"},
    {"runs in changing attributes, rows full to the last column", 20, 3, 0, 0,
     [](Screen& s) {
       const std::uint8_t attrs[] = {0x07, 0x1E, 0x0A, 0x4F, 0x8C, 0x70, 0x03, 0x07};
       for (int y = 1; y <= 2; ++y) {
         for (int x = 1; x <= 20; x += 5) {
           put(s, x, y, attrs[(x / 5 + y) % 8], std::string(5, static_cast<char>('a' + x + y)));
         }
       }
       put(s, 1, 3, 0x2F, "one attribute");
     },
     "\x1b[r\x1b[0m\x1b[2J\x1b[1;33;44mccccc\x1b[32;49mhhhhh\x1b[39;41mmmmmm\x1b[5"
     ";31;49mrrrrr\r\n\x1b[25;32mddddd\x1b[39;41miiiii\x1b[5;31;49mnnnnn\x1b[22;25"
     ";30;47msssss\r\n\x1b[1;39;42mone attribute"},
    {"blank gaps of 1 to 6 on the default background", 40, 3, 0, 0,
     [](Screen& s) {
       put(s, 1, 1, 0x07, "a b  c   d    e     f      g");
       // Written in the terminal's attribute: a yellow one shows blanks as erased too.
       put(s, 1, 2, 0x0E, "h i  j   k    l     m");
       put(s, 1, 3, 0x1F, "blue");
       put(s, 5, 3, 0x07, "  n");
     },
     "\x1b[r\x1b[0m\x1b[2Ja b  c   d    e\x1b[1;21Hf\x1b[1;28Hg\r\n\x1b[1;33mh i  "
     "j   k    l\x1b[2;21Hm\r\n\x1b[39;44mblue\x1b[3;7H\x1b[22;49mn"},
    {"blanks on a coloured background are written", 24, 2, 0, 0,
     [](Screen& s) {
       put(s, 1, 1, 0x47, "x y  z      w");
       put(s, 3, 2, 0x60, "      ");
       put(s, 12, 2, 0x17, " ");
     },
     "\x1b[r\x1b[0m\x1b[2J\x1b[41mx y  z      w\x1b[2;3H\x1b[30;43m      \x1b[2;12"
     "H\x1b[39;44m "},
    {"empty rows and blank row ends", 30, 5, 0, 0,
     [](Screen& s) {
       put(s, 1, 1, 0x07, "first");
       put(s, 10, 3, 0x07, "middle");
       put(s, 30, 4, 0x0C, "!");
       put(s, 1, 5, 0x07, "     indented");
     },
     "\x1b[r\x1b[0m\x1b[2Jfirst\x1b[3;10Hmiddle\x1b[4;30H\x1b[1;31m!\x1b[5;6H\x1b["
     "22;39mindented"},
    {"whole multi-byte characters", 20, 2, 0, 0,
     [](Screen& s) {
       put(s, 1, 1, 0x07, "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e!");
       put(s, 1, 2, 0x1E, "\xc2\xa0\xdf\xbf\xed\x9f\xbf\xf4\x8f\xbf\xbf.");
     },
     "\x1b[r\x1b[0m\x1b[2J\xc3\xa9\x1b[1;3Ht\xc3\xa9\x1b[1;7H\xe2\x82\xac\x1b[1;11"
     "H\xf0\x9d\x84\x9e\x1b[1;15H!\r\n\x1b[1;33;44m\xc2\xa0\x1b[2;3H\xdf\xbf\x1b[2"
     ";5H\xed\x9f\xbf\x1b[2;8H\xf4\x8f\xbf\xbf\x1b[2;12H."},
    {"multi-byte characters cut short", 12, 4, 0, 0,
     [](Screen& s) {
       put(s, 1, 1, 0x07, "\xc3x\xe2\x82y\xc2\x80\xe0\x80\xed\xa0");
       // Its last byte in another attribute; its first in the last column.
       put(s, 1, 2, 0x07, "\xc3");
       put(s, 2, 2, 0x0A, "\xa9");
       put(s, 12, 2, 0x07, "\xe2\x82\xac");
       put(s, 4, 3, 0x07, "\xc3  \xc3");
       put(s, 10, 3, 0x07, "\xf0\x9d\x84");
     },
     "\x1b[r\x1b[0m\x1b[2J?x??y??????\r\n?\x1b[1;32m?\x1b[2;12H\x1b[22;39m?\r\n?? "
     "?\x1b[3;7H?\x1b[3;10H???\r\n"},
    {"bytes from 127 on that begin no character", 16, 1, 0, 0,
     [](Screen& s) { put(s, 1, 1, 0x07, "\x7f\x80\xbf\xc0\xc1\xf5\xfe\xff a\x7f"); },
     "\x1b[r\x1b[0m\x1b[2J???????? a?"},
    {"NUL sends nothing and cuts a character", 16, 4, 0, 0,
     [](Screen& s) {
       using namespace std::string_view_literals;
       put(s, 1, 1, 0x07, "\0ab\0\0c\0  d"sv);
       put(s, 1, 2, 0x1E, "\xc3\0\xa9\0"sv);
       put(s, 16, 3, 0x07, "\0"sv);
     },
     "\x1b[r\x1b[0m\x1b[2J\x1b[1;2Hab\x1b[1;6Hc\x1b[1;10Hd\r\n\x1b[1;33;44m?\x1b[2"
     ";3H?\x1b[4H"},
    {"control bytes shown as stand-ins", 16, 1, 0, 0,
     [](Screen& s) { put(s, 1, 1, 0x07, "a\x01\x07\x0c\x1f b\x0e\x0f"); },
     "\x1b[r\x1b[0m\x1b[2Ja???? b??"},
    {"a narrower and shorter terminal", 30, 6, 20, 4,
     [](Screen& s) {
       put(s, 1, 1, 0x07, "cut at the twentieth column, not drawn");
       put(s, 18, 2, 0x1E, "ab\xc3\xa9z");
       put(s, 20, 3, 0x07, "\xc3\xa9");
       put(s, 1, 5, 0x07, "below the terminal");
       // The terminal holds a pending wrap at its own last column: no short move back.
       put(s, 15, 4, 0x07, "to the edge and on");
       s.go_to(18, 4);
     },
     "\x1b[r\x1b[0m\x1b[2Jcut at the twentieth\r\not drawn\x1b[2;18H\x1b[1;33;44ma"
     "b?\x1b[3;20H\x1b[22;39;49m?\x1b[4;15Hto the\x1b[4;18H"},
    {"255 columns", 255, 2, 0, 0,
     [](Screen& s) {
       put(s, 100, 1, 0x07, "at 100");
       put(s, 250, 1, 0x4E, "edge!!");
       put(s, 1, 2, 0x07, "and on");
     },
     "\x1b[r\x1b[0m\x1b[2J\x1b[1;100Hat 100\x1b[1;250H\x1b[1;33;41medge!!\r\n\x1b["
     "22;39;49mand on"},
};

// Then the cursor to the model's: what the renderer believes of the terminal's cursor
// after the last cell decides that move.
TEST(AnsiRedraw, ExactBytesOverEveryKindOfCell) {
  for (const RedrawCase& c : kRedrawCases) {
    SCOPED_TRACE(c.name);
    Screen s(static_cast<std::uint8_t>(c.columns), static_cast<std::uint8_t>(c.rows));
    c.fill(s);
    AnsiRenderer r;
    if (c.terminal_columns != 0) r.set_terminal_size(c.terminal_columns, c.terminal_rows);
    r.redraw(s);
    r.prepare_flush(s);
    EXPECT_EQ(testsupport::escaped(r.pending()), testsupport::escaped(c.bytes));
  }
}

}  // namespace

// The bytes of one menu pass on the ANSI renderer: the clear, the ten texts and a CR LF
// after each, nothing more, whatever colour the terminal already shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/menu_text.hpp"

namespace {

using con::AnsiRenderer;
using con::Screen;

class MenuPass : public ::testing::Test {
 protected:
  MenuPass() {
    screen.set_observer(&ansi);
    ansi.set_terminal_cursor(1, 1);
  }
  std::string flush() {
    ansi.prepare_flush(screen);
    return ansi.take_pending();
  }
  // A pass as the menu makes it after a line that matched nothing: the line's echo and
  // its line end, then the clear and the ten write-lines, in one buffer.
  std::string pass() {
    screen.write("x");
    flush();
    screen.write("\n");
    screen.clear_window();
    for (const std::string_view line : expected::kMenu) {
      screen.write(line);
      screen.write("\n");
    }
    return flush();
  }

  Screen screen{80, 25};
  AnsiRenderer ansi;
};

// Erase, then home: one byte more than the shortest clear (home, then erase to the end),
// kept because the terminal tests find each pass by its ESC [ 2 J.
std::string clear_texts_and_line_ends() {
  std::string bytes = "\x1b[2J\x1b[H";
  for (const std::string_view line : expected::kMenu) {
    bytes.append(line);
    bytes.append("\r\n");
  }
  return bytes;
}

TEST_F(MenuPass, IsTheClearTheTextsAndTheirLineEnds) {
  pass();
  EXPECT_EQ(pass(), clear_texts_and_line_ends());
}

TEST_F(MenuPass, InAColourTheTerminalShowsSendsNoColourChange) {
  screen.set_attr(0x09);
  pass();
  ASSERT_EQ(ansi.shown_attr(), 0x09);
  EXPECT_EQ(pass(), clear_texts_and_line_ends());
}

}  // namespace

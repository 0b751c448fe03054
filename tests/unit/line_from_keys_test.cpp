// Lines read from the keyboard's decoded keys, as the console reads them on a terminal:
// the codes a key gives and what the line editor makes of them, together.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/short_names.hpp"
#include "support/timeline_source.hpp"

namespace {

TEST(LineFromKeys, WhatTheKeyboardGivesIsWhatTheLineHolds) {
  struct Case {
    const char* name;
    std::string_view typed;
    std::string line;
    std::string echo;
  };
  const Case cases[] = {
      {"127 read from raw input erases", "ab\x7f\r", "a", "ab\b \b\n"},
      {"Escape then 127: 27, then an ordinary 127", "12\x1b\x7f\r", "12\x7f", "12\x7f\n"},
      {"Esc [ then 127: 27, [ and 127", "a\x1b[\x7f\r", "a[\x7f", "a[\x7f\n"},
      {"a special key adds nothing", "a\x1b[Ab\r", "ab", "ab\n"},
      // Keys outside the table leave what the fallbacks leave.
      {"Shift+F5 leaves ~", "\x1b[15;2~\r", "~", "~\n"},
      {"Shift+F6 leaves 2~", "\x1b[17;2~\r", "2~", "2~\n"},
      {"Shift+F12 leaves 2~", "\x1b[24;2~\r", "2~", "2~\n"},
      {"Shift+Tab leaves [Z", "\x1b[Z\r", "[Z", "[Z\n"},
      {"Shift+F1 leaves nothing", "\x1b[1;2P\r", "", "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every byte already typed: each is waiting when the keyboard looks.
    testsupport::TimelineSource source(testsupport::burst(c.typed));
    con::Keyboard keyboard(source);
    con::LineEditor editor;
    std::string echo;
    bool ended = false;
    while (!ended) {
      const auto key = keyboard.next_key();
      ASSERT_TRUE(key.has_value()) << "no line end";
      ended = editor.feed(*key, echo);
    }
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(echo, c.echo);
  }
}

// The console's loop over them: one line per call, the echo of each key handed over as it
// comes, and at the end of input what was typed, if anything.
TEST(LineFromKeys, ReadLineTakesKeysUpToTheLineEndOrTheEndOfInput) {
  struct Case {
    const char* name;
    std::string_view typed;
    std::vector<std::string> lines;
    std::vector<std::string> echoes;
  };
  const Case cases[] = {
      {"two lines", "ab\rc\n", {"ab", "c"}, {"a", "b", "\n", "c", "\n"}},
      {"the rest at the end", "x\ry\x7f\x7fz", {"x", "z"}, {"x", "\n", "y", "\b \b", "z"}},
      {"nothing after the last line end", "q\r", {"q"}, {"q", "\n"}},
      {"an empty line is a line", "\r\r", {"", ""}, {"\n", "\n"}},
      {"keys that echo nothing hand over nothing", "\x1b[A\x7f\r", {""}, {"\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TimelineSource source(testsupport::burst(c.typed));
    con::Keyboard keyboard(source);
    con::LineEditor editor;
    std::vector<std::string> lines, echoes;
    std::string line;
    while (con::read_line(keyboard, editor, line,
                          [&](std::string_view echo) { echoes.emplace_back(echo); })) {
      lines.push_back(line);
    }
    EXPECT_EQ(line, "");
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(echoes, c.echoes);
    // Once ended, at once and every time.
    EXPECT_FALSE(con::read_line(keyboard, editor, line, [](std::string_view) {}));
  }
}

}  // namespace

/*
 * Feeds key codes one by one to a line editor and checks the line it holds, the echo it appends
 * and the code at which it reports the line's end. The helper's result covers a single call, while
 * the line stays in the editor, so later calls on the same editor continue it until take() hands
 * it over. The larger tests rest on this to cross the 256-character limit on erasing in steps.
 */
#include "console/line_editor.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "console/short_names.hpp"

namespace {

using con::LineEditor;

struct Fed {
  std::string echo;
  // Index of the code that ended the line, or -1.
  int ended_at = -1;
};

Fed feed_all(LineEditor& editor, const std::string& codes) {
  Fed fed;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // feed() stands left of the && so that every code reaches the editor, even after a line end;
    // only the first end is recorded.
    if (editor.feed(static_cast<std::uint8_t>(codes[i]), fed.echo) && fed.ended_at < 0) {
      fed.ended_at = static_cast<int>(i);
    }
  }
  return fed;
}

TEST(LineEditor, KeySequences) {
  struct Case {
    const char* name;
    // Rows holding a 0 pass an explicit length, since a plain literal would be cut at the 0.
    std::string codes;
    std::string line;
    std::string echo;
    bool ended;  // by the last code, and not before
  };
  const std::vector<Case> cases = {
      {"Enter ends", "abc\r", "abc", "abc\n", true},
      {"Ctrl+J ends", "abc\n", "abc", "abc\n", true},
      {"no line end yet", "abc", "abc", "abc", false},
      {"Enter alone", "\r", "", "\n", true},
      {"erase removes the last", "abc\b", "ab", "abc\b \b", false},
      {"erase twice, then type", "abc\b\bx\r", "ax", "abc\b \b\b \bx\n", true},
      {"erase on an empty line", "\b", "", "", false},
      {"erase past the start", "a\b\b\b", "", "a\b \b", false},
      {"Escape ignored",
       "a\x1b"
       "b",
       "ab", "ab", false},
      {"0 and the next code ignored", std::string("\0H", 2), "", "", false},
      {"0 and the next code, inside text", std::string("a\0Hb", 4), "ab", "ab", false},
      {"0 takes Enter with it", std::string("a\0\r", 3), "a", "a", false},
      {"0 takes a second 0", std::string("\0\0x", 3), "x", "x", false},
      {"0 takes erase with it", std::string("a\0\b", 3), "a", "a", false},
      {"control codes stored", "\x03\x04\x09\x1a\r", "\x03\x04\x09\x1a", "\x03\x04\x09\x1a\n",
       true},
      {"erase after a tab removes the tab", "a\t\b", "a", "a\t\b \b", false},
      {"DEL is an ordinary code", "a\x7f", "a\x7f", "a\x7f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LineEditor editor;
    const Fed fed = feed_all(editor, c.codes);
    EXPECT_EQ(editor.line(), c.line);
    EXPECT_EQ(fed.echo, c.echo);
    // "abc\r" has four codes, so its end is expected at index 3.
    EXPECT_EQ(fed.ended_at, c.ended ? static_cast<int>(c.codes.size()) - 1 : -1);
  }
}

TEST(LineEditor, EveryFull256AreKeptForGood) {
  struct Case {
    int typed;
    int erases;
    std::size_t left;
  };
  // With 300 typed and 50 erases, 44 erases take effect and the last 6 stop at 256.
  const std::vector<Case> cases = {
      {255, 1, 254},  {255, 300, 0}, {256, 1, 256}, {257, 2, 256},
      {300, 50, 256}, {511, 1, 510}, {512, 1, 512}, {513, 5, 512},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.typed) + " typed, " + std::to_string(c.erases) + " erases");
    LineEditor editor;
    std::string typed;
    for (int i = 0; i < c.typed; ++i) typed.push_back(static_cast<char>('a' + i % 26));
    feed_all(editor, typed);
    const Fed fed = feed_all(editor, std::string(static_cast<std::size_t>(c.erases), '\b'));
    EXPECT_EQ(editor.line(), typed.substr(0, c.left));
    // An effective erase echoes three characters, "\b \b", and a refused one none: 257 typed and 2
    // erases give 3.
    EXPECT_EQ(fed.echo.size(), 3 * (typed.size() - c.left));
  }
}

TEST(LineEditor, CommitCountsStoredCharactersNotKeys) {
  LineEditor editor;
  // The erase is the 256th key but leaves 254 characters, so counting keys would commit too early.
  feed_all(editor, std::string(255, 'x') + "\b");
  // 254 stored: two more make 256, and those are kept.
  feed_all(editor, "yz");
  const Fed fed = feed_all(editor, "\b\b");
  EXPECT_EQ(fed.echo, "");
  EXPECT_EQ(editor.line(), std::string(254, 'x') + "yz");
}

TEST(LineEditor, TakeStartsAFreshLine) {
  LineEditor editor;
  // Index 300 is the Enter after 300 characters at 0 to 299.
  EXPECT_EQ(feed_all(editor, std::string(300, 'x') + "\r").ended_at, 300);
  EXPECT_EQ(editor.take(), std::string(300, 'x'));
  // Nothing of the old line, nor of its commit, carries over; nor a pending 0.
  const Fed fed = feed_all(editor, "ab\b\b\r");
  EXPECT_EQ(fed.echo, "ab\b \b\b \b\n");
  EXPECT_EQ(editor.take(), "");
  // Were this 0 still pending after take(), it would swallow the q.
  feed_all(editor, std::string("\0", 1));
  editor.take();
  feed_all(editor, "q");
  EXPECT_EQ(editor.line(), "q");
}

}  // namespace

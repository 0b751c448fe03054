// The menu prompt: which lines redraw the menu, which keys are stored, shown or ignored,
// and erasing.
#include <string>

#include "pty_harness.hpp"
#include "support/sent_bytes.hpp"

namespace termtest {
namespace {

using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

struct KeyCase {
  const char* name;
  std::string keys;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name << " " << escaped(c.keys);
}

std::string case_name(const testing::TestParamInfo<KeyCase>& info) {
  return info.param.name;
}

class Redraw : public testing::TestWithParam<KeyCase> {};

TEST_P(Redraw, LineMatchingNothingClearsAndDrawsTheMenuAgain) {
  const std::string& line = GetParam().keys;
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send(line);
  std::string shown = line.substr(0, line.find_last_not_of(' ') + 1);
  ASSERT_TRUE(pty.wait_for("the echo", [&] {
    return pty.row_text(kPromptRow) == shown &&
           pty.cursor().col == static_cast<int>(line.size()) + 1;
  }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  EXPECT_TRUE(pty.running());
  expect_ends_with_0(pty);
  EXPECT_EQ(menus_drawn(pty), 2u);
}

INSTANTIATE_TEST_SUITE_P(Menu, Redraw,
                         testing::Values(KeyCase{"Empty", ""}, KeyCase{"OneBlank", "1 "},
                                         KeyCase{"BlankOne", " 1"}, KeyCase{"BlankZero", " 0"},
                                         KeyCase{"ZeroBlank", "0 "}, KeyCase{"ZeroOne", "01"},
                                         KeyCase{"OneZero", "10"}, KeyCase{"Letter", "x"}),
                         case_name);

class ControlKey : public testing::TestWithParam<KeyCase> {};

// A "0" after the key would end the program if the key were not stored in the line. Its
// echo shows as '?' in its own cell; the byte itself never reaches the terminal.
TEST_P(ControlKey, IsStoredAndEchoedLikeAnyCharacter) {
  const std::string& key = GetParam().keys;
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  std::size_t mark = pty.bytes_received();
  pty.send(key + "0");
  ASSERT_TRUE(pty.wait_for("the key and 0 echoed", [&] {
    return pty.row_text(kPromptRow) == "?0" && pty.cursor() == Position{3, kPromptRow};
  }));
  EXPECT_EQ(pty.output_since(mark).find(key), std::string::npos) << escaped(pty.output_since(mark));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  EXPECT_TRUE(pty.running());
  expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(Menu, ControlKey,
                         testing::Values(KeyCase{"CtrlC", "\x03"}, KeyCase{"CtrlD", "\x04"},
                                         KeyCase{"CtrlZ", "\x1a"}, KeyCase{"CtrlBackslash", "\x1c"},
                                         KeyCase{"CtrlS", "\x13"}, KeyCase{"CtrlQ", "\x11"}),
                         case_name);

// Every C0 byte the line stores, typed at the menu of a terminal whose second character
// set is line drawing: each shows '?' in its own cell, none reaches the terminal (SO would
// switch it to line drawing for good), and the cursor is where the screen has it. NUL with
// the key after it, Tab and Backspace act around them as ever.
TEST(Menu, NoTypedControlByteReachesTheTerminal) {
  std::string stored;
  for (char b = 1; b < 32; ++b) {
    if (b != '\b' && b != '\t' && b != '\n' && b != '\r' && b != '\x1b') stored.push_back(b);
  }
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.write_from_elsewhere("\x1b)0");
  const std::size_t mark = pty.bytes_received();
  pty.send(stored + "xq");
  const std::string shown = std::string(stored.size(), '?') + "xq";
  ASSERT_TRUE(pty.wait_for("the keys echoed", [&] {
    return pty.row_text(11) == shown && pty.cursor() == Position{29, 11};
  })) << pty.screen_dump();
  pty.send(std::string("\0a\ty\b", 5));
  ASSERT_TRUE(pty.wait_for("the tab stop", [&] {
    return pty.row_text(11) == shown && pty.cursor() == Position{33, 11};
  })) << pty.screen_dump();
  const std::string sent = pty.output_since(mark);
  EXPECT_EQ(testsupport::stray_byte(sent), std::string::npos) << escaped(sent);
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2)) << pty.screen_dump();
  expect_ends_with_0(pty);
}

class IgnoredKey : public testing::TestWithParam<KeyCase> {};

TEST_P(IgnoredKey, AddsNothingAndShowsNothing) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  std::size_t mark = pty.bytes_received();
  pty.send(GetParam().keys);
  // Longer than the pause that tells a lone Escape from the start of a sequence.
  pty.pump(milliseconds(100));
  EXPECT_EQ(escaped(pty.output_since(mark)), "");
  pty.send("0");
  ASSERT_TRUE(pty.wait_for("0 alone at the prompt", [&] {
    return pty.row_text(kPromptRow) == "0" && pty.cursor() == Position{2, kPromptRow};
  }));
  expect_ends_with_0(pty, "\r");
}

INSTANTIATE_TEST_SUITE_P(Menu, IgnoredKey,
                         testing::Values(KeyCase{"Up", "\x1b[A"}, KeyCase{"Down", "\x1b[B"},
                                         KeyCase{"Right", "\x1b[C"}, KeyCase{"Left", "\x1bOD"},
                                         KeyCase{"F1", "\x1bOP"}, KeyCase{"F1Bracket", "\x1b[[A"},
                                         KeyCase{"F5", "\x1b[15~"}, KeyCase{"F12", "\x1b[24~"},
                                         KeyCase{"Delete", "\x1b[3~"},
                                         KeyCase{"AltA", {'\x1b', 'a'}}, KeyCase{"Escape", "\x1b"}),
                         case_name);

class Erase : public testing::TestWithParam<KeyCase> {};

TEST_P(Erase, RemovesTheLastCharacterAndBlanksItsCell) {
  const std::string& erase = GetParam().keys;
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send("0x");
  ASSERT_TRUE(pty.wait_for("0x", [&] { return pty.row_text(kPromptRow) == "0x"; }));
  pty.send(erase);
  ASSERT_TRUE(pty.wait_for("x erased", [&] {
    return pty.row_text(kPromptRow) == "0" && pty.cursor() == Position{2, kPromptRow};
  }));
  // What is left is "0" alone.
  expect_ends_with_0(pty, "\r");
}

TEST_P(Erase, OnAnEmptyLineWritesNothing) {
  const std::string& erase = GetParam().keys;
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  // What typing "a" at an empty prompt writes, to compare with.
  std::size_t mark = pty.bytes_received();
  pty.send("a");
  ASSERT_TRUE(pty.wait_for("a", [&] { return pty.cursor() == Position{2, kPromptRow}; }));
  std::string echo_of_a = pty.output_since(mark);
  pty.send(erase);
  ASSERT_TRUE(pty.wait_for("a erased", [&] {
    return pty.row_text(kPromptRow).empty() && pty.cursor() == Position{1, kPromptRow};
  }));

  mark = pty.bytes_received();
  pty.send(erase + erase + "a");
  ASSERT_TRUE(pty.wait_for("a again", [&] { return pty.cursor() == Position{2, kPromptRow}; }));
  EXPECT_EQ(escaped(pty.output_since(mark)), escaped(echo_of_a));
  EXPECT_EQ(pty.row_text(kPromptRow), "a");
}

TEST_P(Erase, AfterTheEchoWrappedStaysInColumn1) {
  const std::string& erase = GetParam().keys;
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  std::string row11 = "0" + std::string(79, 'y');
  pty.send(row11 + "q");
  ASSERT_TRUE(pty.wait_for("81 characters echoed", [&] {
    return pty.row_text(kPromptRow) == row11 && pty.row_text(kFirstOutputRow) == "q" &&
           pty.cursor() == Position{2, kFirstOutputRow};
  }));
  pty.send(erase);
  ASSERT_TRUE(pty.wait_for("q erased", [&] {
    return pty.row_text(kFirstOutputRow).empty() && pty.cursor() == Position{1, kFirstOutputRow};
  }));

  // The first erase across the wrap: column 1 of the next row is blanked again, the cursor stays.
  std::size_t mark = pty.bytes_received();
  pty.send(erase);
  ASSERT_TRUE(pty.wait_for("the erase echoed", [&] {
    return pty.bytes_received() > mark && pty.cursor() == Position{1, kFirstOutputRow};
  }));
  pty.pump(milliseconds(50));
  EXPECT_EQ(pty.cursor(), (Position{1, kFirstOutputRow}));
  EXPECT_EQ(pty.row_text(kFirstOutputRow), "");
  EXPECT_EQ(pty.row_text(kPromptRow), row11);

  // The rest of the y's go from the line while staying on the screen: "0" remains.
  std::string erases;
  for (int i = 0; i < 78; ++i) erases += erase;
  pty.send(erases + "\r");
  expect_exit(pty, "exit status 0");
  EXPECT_EQ(pty.row_text(kPromptRow), row11);
  EXPECT_EQ(pty.cursor(), (Position{1, kFirstOutputRow + 1}));
}

INSTANTIATE_TEST_SUITE_P(Menu, Erase,
                         testing::Values(KeyCase{"Delete127", "\x7f"}, KeyCase{"Backspace8", "\b"}),
                         case_name);

// The kernel may join or split writes on their way to the master, so the program's own
// count of write calls is the measure.
TEST(Menu, EnterEchoAndTheWholeRedrawTakeOneWrite) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send("x");
  ASSERT_TRUE(pty.wait_for("x", [&] { return pty.row_text(kPromptRow) == "x"; }));
  std::optional<long> before = pty.write_calls();
  ASSERT_TRUE(before.has_value());
  std::size_t chunks = pty.chunks_received();
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  std::optional<long> after = pty.write_calls();
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(*after - *before, 1) << "reads on the master: " << pty.chunks_received() - chunks;
}

}  // namespace
}  // namespace termtest

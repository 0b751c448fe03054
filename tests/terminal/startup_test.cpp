// Start-up on a terminal, the way out with "0", and terminals that answer badly.
#include <algorithm>
#include <string>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::kMenu;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

// Attribute 7 after a reset: the terminal's defaults, or light grey on black said outright.
bool shows_attribute_7(const Cell& c) {
  return !c.bold && !c.blink && (c.fg == kDefaultColour || c.fg == 7) &&
         (c.bg == kDefaultColour || c.bg == 0);
}

TEST(Startup, ResetsAsksAndDrawsTheMenuInRawMode) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  EXPECT_EQ(menus_drawn(pty), 1u);

  const std::string& out = pty.output();
  std::size_t menu_at = out.find(kMenu[0]);
  std::size_t question_at = out.find("\x1b[6n");
  std::size_t reset_at = std::min(out.find("\x1b[0m"), out.find("\x1b[m"));
  EXPECT_LT(question_at, menu_at) << escaped(out);
  EXPECT_LT(reset_at, menu_at) << escaped(out);

  termios now = pty.settings_now();
  EXPECT_TRUE(is_raw(now)) << describe_settings(now);
  for (int row = 1; row <= static_cast<int>(kMenu.size()); ++row) {
    for (int col = 1; col <= static_cast<int>(kMenu[row - 1].size()); ++col) {
      ASSERT_TRUE(shows_attribute_7(pty.cell(col, row))) << "col " << col << " row " << row;
    }
  }
}

struct QuitCase {
  const char* name;
  const char* keys;
};

void PrintTo(const QuitCase& c, std::ostream* out) {
  *out << c.name;
}

class Quit : public testing::TestWithParam<QuitCase> {};

TEST_P(Quit, ZeroEndsWithStatus0AndTheSettingsOfBefore) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send(GetParam().keys);
  expect_exit(pty, "exit status 0");
  EXPECT_EQ(pty.row_text(kPromptRow), "0");
  EXPECT_EQ(pty.cursor(), (Position{1, kFirstOutputRow}));
  EXPECT_EQ(menus_drawn(pty), 1u);
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(Startup, Quit,
                         testing::Values(QuitCase{"Enter", "0\r"}, QuitCase{"CtrlJ", "0\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, SilentTerminalGetsTheMenuAfterAboutASecond) {
  PtyOptions options;
  options.answer_queries = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  auto waited = std::chrono::steady_clock::now() - pty.started();
  EXPECT_GE(waited, milliseconds(900));
  EXPECT_NE(pty.output().find("\x1b[6n"), std::string::npos);
  pty.send("0\r");
  expect_exit(pty, "exit status 0");
}

TEST(Startup, KeysTypedWhileWaitingForTheAnswerAreKept) {
  PtyOptions options;
  options.answer_queries = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(pty.wait_for("the question asked in raw mode", [&] {
    return pty.output().find("\x1b[6n") != std::string::npos && is_raw(pty.settings_now());
  }));
  pty.send("0\r");
  expect_exit(pty, "exit status 0");
  EXPECT_EQ(menus_drawn(pty), 1u);
  EXPECT_EQ(pty.row_text(kPromptRow), "0");
}

// The letter that fills `row` below the prompt's: 'b' on the first.
char letter_of(int row) {
  return static_cast<char>('b' + row - kFirstOutputRow);
}

TEST(Startup, TerminalReportingZeroByZeroIsUsedAs80By25) {
  PtyOptions options;
  options.report_zero_size = true;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));

  // 80 characters fill the prompt's row and put the cursor at the start of the next.
  std::string first = std::string(79, 'a') + "Z";
  pty.send(first);
  ASSERT_TRUE(pty.wait_for("the prompt's row full, cursor on the next", [&] {
    return pty.row_text(kPromptRow) == first && pty.cursor() == Position{1, kFirstOutputRow};
  }));

  // The rows down to 25 filled: the last character on row 25 scrolls the whole screen by one.
  std::string rest;
  for (int row = kFirstOutputRow; row <= 25; ++row) rest += std::string(80, letter_of(row));
  pty.send(rest);
  ASSERT_TRUE(pty.wait_for("one scroll at the bottom row", [&] {
    return pty.cursor() == Position{1, 25} && pty.row_text(24) == std::string(80, letter_of(25));
  }));
  for (int row = 1; row < kPromptRow - 1; ++row) EXPECT_EQ(pty.row_text(row), kMenu[row]) << row;
  EXPECT_EQ(pty.row_text(kPromptRow - 1), first);
  for (int row = kPromptRow; row <= 24; ++row) {
    EXPECT_EQ(pty.row_text(row), std::string(80, letter_of(row + 1))) << row;
  }
  EXPECT_EQ(pty.row_text(25), "");
}

// The answer to the cursor question must come from the terminal: read from standard input
// it would eat the file's lines.
TEST(Startup, StandardInputFromAFileKeepsItsLines) {
  TempFile file("x\n0\n");
  PtyOptions options;
  options.stdin_path = file.path();
  PtySession pty({TERMDEMO_PATH}, options);
  expect_exit(pty, "exit status 0");
  EXPECT_NE(pty.output().find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(menus_drawn(pty), 2u) << pty.screen_dump();
  // Nothing is echoed when the lines do not come from the terminal.
  EXPECT_TRUE(termdemo::at_fresh_prompt(pty)) << pty.screen_dump();
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()));
}

}  // namespace
}  // namespace termtest

namespace termtest {
namespace {

// A terminal of more than 255 columns or rows is used as 255.
TEST(Startup, WideTerminalWrapsAtColumn255) {
  PtyOptions options;
  options.cols = 300;
  options.rows = 30;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send(std::string(254, 'a'));
  ASSERT_TRUE(pty.wait_for("254 typed", [&] { return pty.cursor() == Position{255, kPromptRow}; }));
  pty.send("b");
  ASSERT_TRUE(pty.wait_for("wrapped", [&] {
    return pty.cursor() == Position{1, kFirstOutputRow};
  }));
  EXPECT_EQ(pty.row_text(kPromptRow), std::string(254, 'a') + "b");
}

TEST(Startup, TallTerminalScrollsRows1To255Only) {
  PtyOptions options;
  options.cols = 80;
  options.rows = 300;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  // The rows from the prompt's to 255 filled, then one more character: the model's screen scrolls
  // once.
  std::string typed;
  for (int row = kPromptRow; row <= 255; ++row)
    typed += std::string(80, static_cast<char>('a' + row % 26));
  pty.send(typed + "z");
  ASSERT_TRUE(pty.wait_for("one scroll at row 255", [&] {
    return pty.cursor() == Position{2, 255} && pty.row_text(255) == "z";
  }));
  EXPECT_EQ(pty.row_text(1), kMenu[1]);
  EXPECT_EQ(pty.row_text(254), std::string(80, static_cast<char>('a' + 255 % 26)));
  EXPECT_EQ(pty.row_text(256), "");
}

}  // namespace
}  // namespace termtest

namespace termtest {
namespace {

using termdemo::kMenu;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

// Where the first choice is typed and echoed.
const int kPromptRow = static_cast<int>(kMenu.size()) + 1;

testing::AssertionResult question_asked(PtySession& pty) {
  return pty.wait_for("the question asked in raw mode", [&] {
    return pty.output().find("\x1b[6n") != std::string::npos && is_raw(pty.settings_now());
  });
}

// The first line as echoed once Enter has ended it, before the next menu clears it.
std::string first_line(PtySession& pty, std::string_view keys) {
  pty.send(keys);
  const auto echoed = termdemo::before_clear(pty, termdemo::choose(pty, ""));
  return echoed->row_text(kPromptRow);
}

struct LateCase {
  const char* name;
  bool answered;  // the terminal answers at once, and then once more
  const char* late;
};

void PrintTo(const LateCase& c, std::ostream* out) {
  *out << c.name;
}

class LateAnswer : public testing::TestWithParam<LateCase> {};

// Sent within a tenth of the second after the wait, a report is no key of the first line,
// where its tail would otherwise be typed.
TEST_P(LateAnswer, IsNoKeyOfTheFirstLine) {
  PtyOptions options;
  options.hold_answers = true;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(pty.wait_for("the cursor question", [&] { return pty.answer_held(); }));
  const std::string answer = pty.take_answers();
  if (GetParam().answered) pty.send(answer);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send(GetParam().late);
  EXPECT_EQ(first_line(pty, "ab"), "ab") << escaped(pty.output());
  ASSERT_TRUE(wait_for_menu(pty, 2));
  termdemo::expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(Startup, LateAnswer,
                         testing::Values(LateCase{"AfterTheWaitGaveUp", false, "\x1b[24;1R"},
                                         LateCase{"SecondAfterTheFirst", true, "\x1b[12;40R"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A key every tenth of a second, for three seconds, to a terminal that never answers: the
// menu comes a second after the question, while the keys still come, and none is lost.
TEST(Startup, KeysTypedMeanwhileDoNotProlongTheWait) {
  PtyOptions options;
  options.answer_queries = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(question_asked(pty));
  constexpr int kKeys = 30;
  int typed_before_menu = -1;
  for (int i = 0; i < kKeys; ++i) {
    pty.send("k");
    pty.pump(milliseconds(100));
    if (typed_before_menu < 0 && menus_drawn(pty) == 1) typed_before_menu = i + 1;
  }
  EXPECT_GT(typed_before_menu, 0) << "no menu while " << kKeys << " keys came in 3 s";
  ASSERT_TRUE(pty.wait_for("every key echoed",
                           [&] { return pty.row_text(kPromptRow) == std::string(kKeys, 'k'); }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  termdemo::expect_ends_with_0(pty);
}

// Typed while the question waits, a tenth of a second apart, ten times the pause: Escape
// and q are two keys, Escape [ A b four; Escape and x in one write are Alt+X. At the
// prompt Escape and Alt+X show nothing.
TEST(Startup, KeysTypedMeanwhileKeepTheirTiming) {
  PtyOptions options;
  options.answer_queries = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(question_asked(pty));
  for (const char* keys : {"\x1b", "q", "\x1b", "[", "A", "b", "\x1bx"}) {
    pty.send(keys);
    pty.pump(milliseconds(100));
  }
  EXPECT_EQ(menus_drawn(pty), 0u) << "the keys came after the wait";
  ASSERT_TRUE(pty.wait_for("the first menu", [&] { return menus_drawn(pty) == 1; }));
  EXPECT_EQ(first_line(pty, ""), "q[Ab");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  termdemo::expect_ends_with_0(pty);
}

}  // namespace
}  // namespace termtest

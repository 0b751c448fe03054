// No key is lost or reordered: keys typed before start-up, around the terminal's answer to
// the cursor question (before it, after it, in the same read, with the answer split across
// reads), and while demonstrations run all reach the program in typing order; what the
// terminal itself sends around its answer never does.
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

struct AnswerCase {
  const char* name;
  std::string before_start;
  // Written to the terminal one after the other, each once the program has read the one
  // before. "{A}" is the terminal's whole answer, "{A1}" and "{A2}" its two halves.
  std::vector<std::string> writes;
  // The choice line as the menu prompt echoes it.
  std::string line;
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

std::string with_answer(std::string text, const std::string& answer) {
  const std::size_t half = answer.size() / 2;
  const std::pair<const char*, std::string> parts[] = {
      {"{A}", answer}, {"{A1}", answer.substr(0, half)}, {"{A2}", answer.substr(half)}};
  for (const auto& [marker, bytes] : parts) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker)) {
      text.replace(at, std::string_view(marker).size(), bytes);
    }
  }
  return text;
}

// The echo of `line` from the prompt's row on, 80 columns to a row, and the cursor after it.
testing::AssertionResult echoed(const PtySession& pty, const std::string& line) {
  const std::size_t width = static_cast<std::size_t>(pty.cols());
  for (std::size_t i = 0; i * width <= line.size(); ++i) {
    const int row = kPromptRow + static_cast<int>(i);
    if (pty.row_text(row) != line.substr(i * width, width)) {
      return testing::AssertionFailure() << "row " << row << " is \"" << pty.row_text(row) << "\"";
    }
  }
  const Position end{static_cast<int>(line.size() % width) + 1,
                     kPromptRow + static_cast<int>(line.size() / width)};
  if (pty.cursor() != end) return testing::AssertionFailure() << "cursor at " << pty.cursor();
  return testing::AssertionSuccess();
}

const std::string kLong(300, 'x');
const std::string kLonger(300, 'y');

const AnswerCase kAnswerCases[] = {
    {"BeforeStartUp", "ab", {"{A}"}, "ab"},
    {"BeforeTheAnswerInAReadOfTheirOwn", "", {"ab", "{A}"}, "ab"},
    {"AroundTheAnswerInOneRead", "", {"ab{A}cd"}, "abcd"},
    {"AroundTheAnswerSplitAcrossReads", "", {"ab{A1}", "{A2}cd"}, "abcd"},
    {"AfterTheAnswerInALaterRead", "", {"{A}", "cd"}, "cd"},
    {"EverywhereAtOnce", "a", {"b", "c{A1}", "{A2}d", "e"}, "abcde"},
    // Up and F1 are ignored at the prompt, and must not be taken for the answer.
    {"SpecialKeysAroundTheAnswer", "", {"\x1b[Ax{A}\x1bOPy"}, "xy"},
    // More than one read before the answer and after it.
    {"LongTypingAroundTheAnswer", "", {kLong + "{A}" + kLonger}, kLong + kLonger},
};

// What the terminal sends around its answer that no person typed: control strings,
// replies to other questions, a stale or a truncated answer. None of it may reach the first
// line; the keys typed around it all do, in order.
const AnswerCase kStringCases[] = {
    {"OscEndedByBell", "", {"a\x1b]0;pwned\a{A}b"}, "ab"},
    {"OscEndedByST", "", {"a\x1b]0;pwned\x1b\\{A}b"}, "ab"},
    {"OscSplitAcrossReads", "", {"a\x1b]0;pw", "ned\a{A}b"}, "ab"},
    {"OscAfterTheAnswer", "", {"a{A}\x1b]0;pwned\ab"}, "ab"},
    {"DcsReply", "", {"a\x1bP1$r0m\x1b\\{A}b"}, "ab"},
    {"ApcPmAndSos", "", {"a\x1b_x\x1b\\\x1b^y\x1b\\\x1bXz\x1b\\{A}b"}, "ab"},
    {"RepliesToOtherQuestions", "", {"a\x1b[?62;22c\x1b[8;25;80t{A}b"}, "ab"},
    // An answer to some earlier question is no answer to ours, nor keys; ours comes
    // after it (as if the cursor were at row 5, column 7).
    {"StaleAnswerTypedAhead", "\x1b[3;4Ra", {"\x1b[5;7Rb"}, "ab"},
    // Cut short by the keys typed after it, which are not lost.
    {"TruncatedAnswerThenKeys", "", {"\x1b[1", "ab{A}"}, "ab"},
    {"TruncatedAfterTheRowThenKeys", "", {"\x1b[12", "ab{A}"}, "ab"},
    {"TruncatedAfterTheSemicolonThenKeys", "", {"\x1b[12;", "ab{A}"}, "ab"},
    {"TruncatedByAnOsc", "", {"a\x1b[5\x1b]0;pwned\a{A}b"}, "ab"},
};

// Starts the program with the case's keys typed ahead and writes the rest around the
// terminal's held answer, each piece once the program has read the one before.
void type_around_the_answer(PtySession& pty, const AnswerCase& c) {
  ASSERT_TRUE(pty.wait_for("the cursor question", [&] { return pty.answer_held(); }));
  const std::string answer = pty.take_answers();
  ASSERT_GE(answer.size(), 6u) << escaped(answer);
  for (const std::string& write : c.writes) {
    pty.send(with_answer(write, answer));
    ASSERT_TRUE(pty.wait_for("the program to read " + escaped(write),
                             [&] { return pty.unread_input() == 0; }));
  }
}

PtyOptions holding_the_answer(const AnswerCase& c) {
  PtyOptions options;
  options.hold_answers = true;
  options.typed_before_start = c.before_start;
  return options;
}

class TypedAroundTheAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(TypedAroundTheAnswer, ReachesTheMenuPromptInTypingOrder) {
  const AnswerCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH}, holding_the_answer(c));
  ASSERT_NO_FATAL_FAILURE(type_around_the_answer(pty, c));
  ASSERT_TRUE(pty.wait_for("the keys echoed at the first prompt", [&] {
    return menus_drawn(pty) == 1 && echoed(pty, c.line);
  })) << echoed(pty, c.line);
  // They are the line: Enter ends it, it matches nothing, and the menu comes back.
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(StartUp, TypedAroundTheAnswer, testing::ValuesIn(kAnswerCases),
                         [](const auto& info) { return std::string(info.param.name); });

class StartUpStrings : public testing::TestWithParam<AnswerCase> {};

TEST_P(StartUpStrings, LeaveOnlyTheTypedKeysInTheFirstLine) {
  const AnswerCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH}, holding_the_answer(c));
  ASSERT_NO_FATAL_FAILURE(type_around_the_answer(pty, c));
  ASSERT_TRUE(pty.wait_for("the first menu", [&] { return menus_drawn(pty) == 1; }));
  const std::size_t menu_drawn = pty.bytes_received();
  // Enter ends the line: it matches no choice, and the next menu clears what was echoed.
  const auto echoed = termdemo::before_clear(pty, termdemo::choose(pty, ""));
  EXPECT_EQ(echoed->row_text(kPromptRow), c.line) << escaped(pty.output());
  // Nor was a bell echoed, which shows nothing on the row.
  EXPECT_EQ(pty.output_since(menu_drawn).find('\a'), std::string::npos);
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpStrings, testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct ScriptCase {
  const char* name;
  // Typed in one write at the first menu, ending with the line "0".
  std::string keys;
  // What the demonstrations show, in this order (within a row of the window they wrap in).
  std::vector<std::string> shown;
  std::size_t menus;
};

void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name << " " << escaped(c.keys);
}

const ScriptCase kScripts[] = {
    {"WindowKeys",
     "7\rab0\r",
     {"Press any key", "The window is cleared", "Back in Full Screen"},
     2},
    {"NumbersThenAKeyThenLine",
     "8\r4 5 6\rz\r9\rkq\r0\r",
     {"Their average is  5.00000000000000E+000", "ReadKey: k", "q"},
     3},
    // Up's code is the window's second key; F1 at the menu adds nothing to "0".
    {"SpecialKeysAcrossRoutines",
     "1\rd9\r\x1b[Bw\r7\r\x1b[A\x1bOP0\r",
     {"Oops, Line 2", "ReadKey: ", "Pw", "Press any key", "The window is cleared",
      "Back in Full Screen"},
     4},
};

class TypedAhead : public testing::TestWithParam<ScriptCase> {};

TEST_P(TypedAhead, EveryKeyReachesItsRoutineInTypingOrder) {
  const ScriptCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send(c.keys);
  expect_exit(pty, "exit status 0");
  std::size_t at = 0;
  for (const std::string& text : c.shown) {
    at = pty.output().find(text, at);
    ASSERT_NE(at, std::string::npos) << "\"" << text << "\" not shown after what came before\n"
                                     << escaped(pty.output());
  }
  EXPECT_EQ(menus_drawn(pty), c.menus);
  EXPECT_EQ(pty.row_text(kPromptRow), "0");
}

INSTANTIATE_TEST_SUITE_P(Demonstrations, TypedAhead, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

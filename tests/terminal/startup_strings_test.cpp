// What the terminal sends around its answer to the cursor question that no person typed:
// control strings, replies to other questions, a stale or a truncated answer. None of it
// may reach the first line; the keys typed around it all do, in order.
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

struct StringCase {
  const char* name;
  std::string before_start;
  // Written one after the other, each once the program has read the one before; "{A}"
  // is the terminal's own answer.
  std::vector<std::string> writes;
  std::string line;  // as the menu prompt echoes it
};

void PrintTo(const StringCase& c, std::ostream* out) {
  *out << c.name;
}

std::string with_answer(std::string text, const std::string& answer) {
  const std::size_t at = text.find("{A}");
  if (at != std::string::npos) text.replace(at, 3, answer);
  return text;
}

const StringCase kCases[] = {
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

class StartUpStrings : public testing::TestWithParam<StringCase> {};

TEST_P(StartUpStrings, LeaveOnlyTheTypedKeysInTheFirstLine) {
  const StringCase& c = GetParam();
  PtyOptions options;
  options.hold_answers = true;
  options.typed_before_start = c.before_start;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(pty.wait_for("the cursor question", [&] { return pty.answer_held(); }));
  const std::string answer = pty.take_answers();
  for (const std::string& write : c.writes) {
    pty.send(with_answer(write, answer));
    ASSERT_TRUE(pty.wait_for("the program to read " + escaped(write),
                             [&] { return pty.unread_input() == 0; }));
  }
  ASSERT_TRUE(pty.wait_for("the first menu", [&] { return menus_drawn(pty) == 1; }));
  const std::size_t menu_drawn = pty.bytes_received();
  // Enter ends the line: it matches no choice, and the next menu clears what was echoed.
  const auto echoed = termdemo::before_clear(pty, termdemo::choose(pty, ""));
  EXPECT_EQ(echoed->row_text(11), c.line) << escaped(pty.output());
  // Nor was a bell echoed, which shows nothing on the row.
  EXPECT_EQ(pty.output_since(menu_drawn).find('\a'), std::string::npos);
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(StartUp, StartUpStrings, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

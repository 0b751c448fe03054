// Option 9: one key read and shown, then a line read with echo and discarded.
#include <string>

#include "pty_harness.hpp"

namespace termtest {
namespace {

struct KeyCase {
  const char* name;
  std::string keys;
  std::string row13;
  // A special key's code, taken by the line read as if typed.
  std::string row14;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
  *out << c.name << " " << escaped(c.keys);
}

class ReadKey : public testing::TestWithParam<KeyCase> {};

TEST_P(ReadKey, ShowsTheKeyThenReadsALine) {
  const KeyCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(termdemo::start_option(pty, "9", "Press key"));
  pty.send(c.keys);
  ASSERT_TRUE(pty.wait_for("the key shown", [&] {
    return pty.row_text(kFirstOutputRow + 1) == c.row13 &&
           pty.row_text(kFirstOutputRow + 2) == c.row14 &&
           pty.cursor() == Position{static_cast<int>(c.row14.size()) + 1, kFirstOutputRow + 2};
  }));
  termdemo::expect_line_discarded_then_menu(pty, kFirstOutputRow + 2, c.row14, "ok");
}

INSTANTIATE_TEST_SUITE_P(Option9, ReadKey,
                         testing::Values(KeyCase{"Letter", "a", "ReadKey: a", ""},
                                         KeyCase{"F1", "\x1bOP", "ReadKey:", ";"},
                                         KeyCase{"F1Bracket", "\x1b[[A", "ReadKey:", ";"},
                                         KeyCase{"Up", "\x1b[A", "ReadKey:", "H"},
                                         KeyCase{"AltXInOneWrite", "\x1bx", "ReadKey:", "-"},
                                         KeyCase{"KeypadCentre", "\x1b[G", "ReadKey: 5", ""},
                                         KeyCase{"UnknownSequenceLeavesItsLetter", "\x1b[1;5A",
                                                 "ReadKey:", "A"},
                                         KeyCase{"LoneEscape", "\x1b", "ReadKey:", ""},
                                         KeyCase{"CtrlC", "\x03", "ReadKey: ?", ""},
                                         KeyCase{"CtrlSpace", std::string(1, '\0'), "ReadKey:", ""},
                                         // A byte shown alone shows as '?': the UTF-8
                                         // letter's second, echoed by the line read, too.
                                         KeyCase{"Utf8Letter", "\xc3\xa9", "ReadKey: ?", "?"},
                                         KeyCase{"Byte155", "\x9b", "ReadKey: ?", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Further apart than the 10 ms pause: two keys, 27 for ReadKey and "x" for the line.
TEST(Option9, EscapeThenALetterLaterAreTwoKeys) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(termdemo::start_option(pty, "9", "Press key"));
  pty.send("\x1b");
  // The Escape alone must come back as a key before the letter is even typed: waiting
  // for that, rather than for a fixed gap, keeps a loaded machine from turning it into Alt.
  ASSERT_TRUE(pty.wait_for("Escape returned on its own",
                           [&] { return pty.row_text(kFirstOutputRow + 1) == "ReadKey:"; }));
  pty.send("x");
  ASSERT_TRUE(pty.wait_for("x echoed by the line read", [&] {
    return pty.row_text(kFirstOutputRow + 2) == "x" &&
           pty.cursor() == Position{2, kFirstOutputRow + 2};
  }));
  termdemo::expect_line_discarded_then_menu(pty, kFirstOutputRow + 2, "x", "ok");
}

}  // namespace
}  // namespace termtest

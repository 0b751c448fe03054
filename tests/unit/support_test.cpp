// The test helpers other tests lean on: the byte escaper, whose forms the renderer tests
// compare, the words for a wait status, and the finder of a byte the console must not send.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <string_view>

#include "support/escaped.hpp"
#include "support/sent_bytes.hpp"
#include "support/status.hpp"

namespace {

using testsupport::describe_status;
using testsupport::escaped;

// Views rather than C strings, so a row can hold a NUL by giving its length, as the four-byte row
// does.
struct EscapeCase {
  std::string_view bytes;
  std::string_view shown;
};

// A backslash in the input is doubled, so the three bytes a\b show as a\\b and cannot be taken for
// a backspace.
TEST(Escaped, ShowsEachByteOneWay) {
  const EscapeCase cases[] = {
      {"plain text ~", "plain text ~"},
      {"\x1b[2J\x1b[0m", "\\e[2J\\e[0m"},
      {"\r\n\b\t", "\\r\\n\\b\\t"},
      {"a\\b", "a\\\\b"},
      {std::string_view("\0\x7f\x80\xff", 4), "\\x00\\x7f\\x80\\xff"},
      {"\x01\x1a", "\\x01\\x1a"},
  };
  for (const EscapeCase& c : cases) EXPECT_EQ(escaped(c.bytes), c.shown) << c.shown;
}

// Pairs that a looser form would show alike.
TEST(Escaped, TellsApartBytesAndTheirNames) {
  // Each pair sets a raw byte against plain text that spells it: byte 1b shows as \e, the two
  // characters \e as \\e.
  const std::string_view pairs[][2] = {
      {"\x1b", "\\e"}, {"\x1b", "ESC"}, {"\r", "\\r"}, {"\x01", "\\x01"}, {"\x7f", "\\x7f"},
  };
  for (const auto& pair : pairs) EXPECT_NE(escaped(pair[0]), escaped(pair[1])) << pair[1];
}

// The index is where the offending character or sequence starts: e2 82 x gives 0, though the x at
// 2 cuts it short. c2 85 is well-formed UTF-8 but encodes a C1 control, so it counts too.
TEST(StrayByte, FindsTheFirstByteNoTerminalShouldGet) {
  constexpr std::size_t kNone = std::string_view::npos;
  const struct {
    std::string_view sent;
    std::size_t at;
  } cases[] = {
      {"text\r\n\b\x1b[12;40H\x1b[0;1;31m\x1b[2J\x1b[5X\x1b[M\x1b[1;20r\x1b[r\x1b[6n", kNone},
      {"\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", kNone},
      {"ab\x0e", 2},
      {"\t", 0},
      {std::string_view("a\0", 2), 1},
      {"\x1b(0", 0},
      {"\x1b[?25l", 0},
      {"\x1b[1", 0},
      {"x\x7f", 1},
      {"\xc2\x85", 0},
      {"\xc3", 0},
      {"\xe2\x82x", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(testsupport::stray_byte(c.sent), c.at) << escaped(c.sent);
}

// The macros build a wait status from its parts, so no child has to be run.
TEST(DescribeStatus, NamesHowAChildEnded) {
  EXPECT_EQ(describe_status(W_EXITCODE(0, 0)), "exit status 0");
  EXPECT_EQ(describe_status(W_EXITCODE(216, 0)), "exit status 216");
  EXPECT_EQ(describe_status(W_EXITCODE(0, SIGPIPE)), "killed by signal 13 (Broken pipe)");
  EXPECT_EQ(describe_status(W_EXITCODE(0, SIGINT)), testsupport::killed_by_signal(2));
  EXPECT_EQ(describe_status(-1), "still running");
  // A stopped child has neither exited nor been killed, so the words fall back to the raw number.
  EXPECT_EQ(describe_status(W_STOPCODE(SIGTSTP)),
            "wait status " + std::to_string(W_STOPCODE(SIGTSTP)));
}

}  // namespace

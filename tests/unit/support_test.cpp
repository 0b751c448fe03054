// The test helpers other tests lean on: the byte escaper, whose forms the renderer tests
// compare, and the words for a wait status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <string_view>

#include "support/escaped.hpp"
#include "support/status.hpp"

namespace {

using testsupport::describe_status;
using testsupport::escaped;

struct EscapeCase {
  std::string_view bytes;
  std::string_view shown;
};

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
  const std::string_view pairs[][2] = {
      {"\x1b", "\\e"}, {"\x1b", "ESC"}, {"\r", "\\r"}, {"\x01", "\\x01"}, {"\x7f", "\\x7f"},
  };
  for (const auto& pair : pairs) EXPECT_NE(escaped(pair[0]), escaped(pair[1])) << pair[1];
}

TEST(DescribeStatus, NamesHowAChildEnded) {
  EXPECT_EQ(describe_status(W_EXITCODE(0, 0)), "exit status 0");
  EXPECT_EQ(describe_status(W_EXITCODE(216, 0)), "exit status 216");
  EXPECT_EQ(describe_status(W_EXITCODE(0, SIGPIPE)), "killed by signal 13 (Broken pipe)");
  EXPECT_EQ(describe_status(W_EXITCODE(0, SIGINT)), testsupport::killed_by_signal(2));
  EXPECT_EQ(describe_status(-1), "still running");
  EXPECT_EQ(describe_status(W_STOPCODE(SIGTSTP)),
            "wait status " + std::to_string(W_STOPCODE(SIGTSTP)));
}

}  // namespace

#include "console/cursor_answer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/short_names.hpp"
#include "support/escaped.hpp"

namespace {

using Answer = std::optional<std::pair<int, int>>;  // column, row

struct Case {
  const char* name;
  std::string before;               // read before the question was sent
  std::vector<std::string> pieces;  // read after it, one piece a read
  Answer answer;
  std::string keys;
};

const std::string kAnswer = "\x1b[5;7R";
const Answer kAt7And5 = std::pair{7, 5};

const Case kCases[] = {
    {"the answer alone", "", {kAnswer}, kAt7And5, ""},
    {"the answer in pieces", "", {"\x1b[1", "2;4", "0R"}, std::pair{40, 12}, ""},
    {"keys around it", "", {"ab" + kAnswer + "cd"}, kAt7And5, "abcd"},
    {"numbers beyond a screen", "", {"\x1b[99999;300R"}, std::pair{255, 255}, ""},
    {"zeros", "", {"\x1b[0;0R"}, std::pair{0, 0}, ""},
    {"nothing at all", "", {}, std::nullopt, ""},
    {"keys and no answer", "", {"hello"}, std::nullopt, "hello"},
    // Keys of the keyboard's table are kept whole, and so are Escape with one byte after
    // it (Alt keys, and the pairs the keyboard hands back) and bytes of UTF-8 letters.
    {"special keys",
     "",
     {"\x1b[Ax\x1bOP\x1b[15~\x1b[5~\x1b[[E" + kAnswer + "\x1b[24~"},
     kAt7And5,
     "\x1b[Ax\x1bOP\x1b[15~\x1b[5~\x1b[[E\x1b[24~"},
    {"Alt keys and pairs", "", {"\x1bx\x1b!\x1b\x7f" + kAnswer}, kAt7And5, "\x1bx\x1b!\x1b\x7f"},
    {"Escape twice", "", {"\x1b\x1bx" + kAnswer}, kAt7And5, "\x1b\x1bx"},
    {"UTF-8 letters, C1 bytes among them",
     "",
     {"\xc3\xa9\xc5\x9b" + kAnswer},
     kAt7And5,
     "\xc3\xa9\xc5\x9b"},
    // Control strings are dropped whole, to their BEL or ST, or to the Escape that
    // begins what follows them.
    {"OSC to BEL", "", {"a\x1b]0;pwned\ab" + kAnswer}, kAt7And5, "ab"},
    {"OSC to ST", "", {"a\x1b]0;pwned\x1b\\b" + kAnswer}, kAt7And5, "ab"},
    {"OSC over three reads", "", {"a\x1b]0;p", "wn", "ed\ab", kAnswer}, kAt7And5, "ab"},
    {"OSC up to a key", "", {"\x1b]0;pwned\x1b[A" + kAnswer}, kAt7And5, "\x1b[A"},
    {"DCS APC PM SOS",
     "",
     {"\x1bP1$r0m\x1b\\\x1b_a\x1b\\\x1b^b\x1b\\\x1bXc\a" + kAnswer},
     kAt7And5,
     ""},
    {"ST alone", "", {"\x1b\\a" + kAnswer}, kAt7And5, "a"},
    // Replies and reports of the terminal's own, and sequences no key of the table sends.
    {"replies",
     "",
     {"\x1b[?62;22c\x1b[>1;10;0c\x1b[8;25;80t\x1b[?2004;2$y\x1b[I" + kAnswer},
     kAt7And5,
     ""},
    {"unknown to the keyboard", "", {"\x1b[Z\x1bOM" + kAnswer}, kAt7And5, ""},
    {"broken off by a control", "", {"\x1b[?1;2\ra" + kAnswer}, kAt7And5, "\ra"},
    // An answer cut short: the byte that broke it and the keys after it are typed.
    {"cut after the semicolon", "", {"\x1b[12;", "ab" + kAnswer}, kAt7And5, "ab"},
    {"cut in the row", "", {"\x1b[1ab" + kAnswer}, kAt7And5, "ab"},
    {"cut by Enter", "", {"\x1b[12\r" + kAnswer}, kAt7And5, "\r"},
    {"cut by a key", "", {"\x1b[5\x1b[A" + kAnswer}, kAt7And5, "\x1b[A"},
    {"cut with a key's end", "", {"\x1b[1;5A" + kAnswer}, kAt7And5, "A"},
    {"cut at the end", "", {"x\x1b[12;"}, std::nullopt, "x"},
    // 120 bytes fill the sequence's buffer as the final byte comes (a fuzzer's find).
    {"cut after many digits",
     "",
     {"\x1b[" + std::string(118, '1') + "ab" + kAnswer},
     kAt7And5,
     "ab"},
    {"R without an answer's numbers", "", {"\x1b[12R\x1b[;5R" + kAnswer}, kAt7And5, ""},
    // One answer only: from before the question it is another program's, and a second is
    // no key either.
    {"stale answer", "\x1b[3;4Ra", {kAnswer}, kAt7And5, "a"},
    {"stale answer and nothing after", "\x1b[3;4R", {}, std::nullopt, ""},
    {"second answer", "", {kAnswer + "\x1b[6;8Rx"}, kAt7And5, "x"},
    // Too long for a report after the answer, in this read as in a later one: keys.
    {"second answer with a number of 11 digits",
     "",
     {kAnswer + "\x1b[12345678901;8Rx"},
     kAt7And5,
     "\x1b[12345678901;8Rx"},
    // What is unfinished when reading stops after the answer may be a key's beginning.
    {"a key begun after the answer", "", {kAnswer + "a\x1b["}, kAt7And5, "a\x1b["},
    {"Escape after the answer", "", {kAnswer + "\x1b"}, kAt7And5, "\x1b"},
    {"a reply begun after the answer", "", {kAnswer + "\x1b[?6"}, kAt7And5, ""},
    {"a string begun after the answer", "", {kAnswer + "\x1b]0;pw"}, kAt7And5, ""},
};

TEST(AnswerScanner, SortsAnswerKeysAndTheTerminalsOwnMessages) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    con::AnswerScanner scanner;
    scanner.feed(c.before);
    scanner.question_sent();
    for (const std::string& piece : c.pieces) scanner.feed(piece);
    Answer got;
    if (const auto& a = scanner.answer()) got = std::pair{int{a->column}, int{a->row}};
    EXPECT_EQ(got, c.answer);
    const std::string keys = scanner.take_keys();
    EXPECT_EQ(keys, c.keys) << testsupport::escaped(keys) << " instead of "
                            << testsupport::escaped(c.keys);
  }
}

TEST(AnswerScanner, ASplitAnswerGivesTheSameAtEveryBoundary) {
  const std::string bytes = "ab\x1b]0;t\a" + kAnswer + "\x1b[Acd";
  for (std::size_t split = 1; split < bytes.size(); ++split) {
    SCOPED_TRACE("split after byte " + std::to_string(split));
    con::AnswerScanner scanner;
    scanner.question_sent();
    scanner.feed(std::string_view(bytes).substr(0, split));
    scanner.feed(std::string_view(bytes).substr(split));
    ASSERT_TRUE(scanner.answer().has_value());
    EXPECT_EQ(scanner.answer()->column, 7);
    EXPECT_EQ(scanner.answer()->row, 5);
    EXPECT_EQ(scanner.take_keys(), "ab\x1b[Acd");
  }
}

TEST(AnswerScanner, SettledOnceTheAnswerIsInAndNoStringIsHalfRead) {
  con::AnswerScanner scanner;
  scanner.question_sent();
  scanner.feed("a\x1b]0;pw");
  EXPECT_FALSE(scanner.settled());
  scanner.feed("ned\a" + kAnswer);
  EXPECT_TRUE(scanner.settled());
  scanner.feed("\x1b]0;x");
  EXPECT_FALSE(scanner.settled()) << "a string begun after the answer is read to its end";
  scanner.feed("\x1b\\");
  EXPECT_TRUE(scanner.settled());
  EXPECT_EQ(scanner.take_keys(), "a");
}

}  // namespace

namespace {

using std::chrono::milliseconds;

// Each key byte keeps the time of the read it came in, across sequences split over reads.
TEST(AnswerScanner, KeysKeepTheTimesTheirBytesCame) {
  con::AnswerScanner scanner;
  scanner.feed("a\x1b", milliseconds(1));
  scanner.question_sent();
  scanner.feed("[A\x1b", milliseconds(2));
  scanner.feed("\x1bx\x1b[1", milliseconds(3));
  scanner.feed("2;", milliseconds(4));
  scanner.feed("b" + kAnswer + "\x1b", milliseconds(5));
  std::vector<con::Instant> times;
  EXPECT_EQ(scanner.take_keys(&times),
            "a\x1b[A\x1b\x1bx"
            "b\x1b");
  const std::vector<con::Instant> want = {milliseconds(1), milliseconds(1), milliseconds(2),
                                          milliseconds(2), milliseconds(2), milliseconds(3),
                                          milliseconds(3), milliseconds(5), milliseconds(5)};
  EXPECT_EQ(times, want);
}

// What may still become the answer: only its pieces keep the start-up wait going.
TEST(AnswerScanner, AnAnswerIsPendingWhileWhatCameMayStillBecomeIt) {
  struct Row {
    const char* fed;
    bool pending;
  };
  const Row rows[] = {
      {"", false},         {"ab", false},        {"\x1b", true},           {"\x1b[", true},
      {"\x1b[12", true},   {"\x1b[12;", true},   {"\x1b[12;4", true},      {"a\x1b[1", true},
      {"\x1b[A", false},   {"\x1bx", false},     {"\x1b[?", false},        {"\x1b[1;2;", false},
      {"\x1b[[", false},   {"\x1bO", false},     {"\x1b]0;t", false},      {"\x1b]0;t\x1b", true},
      {"\x1b[12a", false}, {"\x1b[5;7R", false}, {"\x1b[5;7R\x1b", false},
  };
  for (const Row& row : rows) {
    con::AnswerScanner scanner;
    scanner.question_sent();
    scanner.feed(row.fed);
    EXPECT_EQ(scanner.answer_pending(), row.pending) << testsupport::escaped(row.fed);
  }
}

}  // namespace

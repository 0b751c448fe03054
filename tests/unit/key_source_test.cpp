// Start-up's wait for the cursor answer and the keys around it, on a virtual clock: the
// question goes out at 0 ms (what arrives at 0 was there before it), the wait ends, and
// the keyboard then reads to the end of input.
#include "console/key_source.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all_keys.hpp"
#include "support/timeline_source.hpp"

namespace {

using testsupport::TimelinePort;
using Answer = std::optional<std::pair<int, int>>;  // column, row

// Bytes that arrive together.
struct At {
  int ms;
  std::string bytes;
};

std::vector<testsupport::Arrival> timeline(const std::vector<At>& pieces) {
  std::vector<testsupport::Arrival> out;
  for (const At& piece : pieces) {
    const auto bytes = testsupport::burst(piece.bytes, piece.ms);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

using unittest::all_keys;

std::vector<int> codes(std::string_view typed) {
  return {typed.begin(), typed.end()};
}

struct StartUp {
  Answer answer;
  int menu_ms = 0;  // when the wait ended
  std::vector<int> keys;
  int sleeps = 0;
};

StartUp start_up(const std::vector<At>& pieces) {
  TimelinePort port(timeline(pieces));
  con::KeySource source(port);
  source.read_before_question();
  StartUp s;
  if (const auto at = source.await_answer()) s.answer = std::pair{int{at->column}, int{at->row}};
  s.menu_ms = port.now_ms();
  con::Keyboard keyboard(source);
  s.keys = all_keys(keyboard);
  s.sleeps = port.sleeps;
  return s;
}

const std::string kAnswer = "\x1b[5;7R";
const Answer kAt7And5 = std::pair{7, 5};
const std::string kOther = "\x1b[12;40R";

struct AnswerCase {
  const char* name;
  std::vector<At> pieces;
  Answer answer;
  std::vector<int> keys;
};

// Reports in the second after the answer, or after the wait gave up, are dropped; after
// it they are bytes like any others. The keys around them stay keys, in order.
const AnswerCase kAnswerCases[] = {
    {"the answer, then keys", {{5, kAnswer}, {300, "ab"}}, kAt7And5, codes("ab")},
    {"a second answer 100 ms later",
     {{5, kAnswer}, {105, kOther}, {300, "ab"}},
     kAt7And5,
     codes("ab")},
    {"a second answer in the same read", {{5, kAnswer + kOther + "ab"}}, kAt7And5, codes("ab")},
    {"an answer after the wait gave up", {{1100, kOther}, {1200, "ab"}}, std::nullopt, codes("ab")},
    {"keys around a late answer",
     {{500, "x"}, {1050, "y"}, {1100, kOther}, {1150, "z"}},
     std::nullopt,
     codes("xyz")},
    {"keys in the late answer's read", {{1100, "x" + kOther + "y"}}, std::nullopt, codes("xy")},
    {"a late answer in two pieces within a pause",
     {{1100, "\x1b[12"}, {1108, ";40R"}, {1300, "ab"}},
     std::nullopt,
     codes("ab")},
    {"the window's last moment", {{1999, kOther}}, std::nullopt, {}},
    {"the moment after the window", {{2000, "\x1b[24;1R"}}, std::nullopt, {0, 134, '1', 'R'}},
    {"after the answer's window",
     {{5, kAnswer}, {1004, kOther}, {1005, "\x1b[24;1R"}},
     kAt7And5,
     {0, 134, '1', 'R'}},
    // Further apart than the decoder's pause they would not be one sequence for it either.
    {"pieces further apart than a pause",
     {{1100, "\x1b[12"}, {1150, ";40R"}},
     std::nullopt,
     {0, ';', '4', '0', 'R'}},
    // The report between them is not there for the decoder: Escape and a within a pause.
    {"a report inside a key's pause",
     {{5, kAnswer}, {700, "\x1b"}, {702, kOther}, {705, "a"}},
     kAt7And5,
     {0, 30}},
    {"keys that begin like a report",
     {{1100, "\x1b[2~"}, {1200, "\x1b[24~"}, {1300, "\x1b[1;5A"}, {1400, "\x1b"}},
     std::nullopt,
     {0, 82, 0, 134, 0, 'A', 27}},
};

TEST(StartUpAnswer, NeverBecomesAKey) {
  for (const AnswerCase& c : kAnswerCases) {
    SCOPED_TRACE(c.name);
    const StartUp s = start_up(c.pieces);
    EXPECT_EQ(s.answer, c.answer);
    EXPECT_EQ(s.keys, c.keys);
  }
}

// The drop waits for a report's rest only as long as the decoder's pause does.
TEST(StartUpAnswer, AKeyInTheDropWindowComesWhenItWouldAfterIt) {
  for (const int at : {300, 3000}) {
    SCOPED_TRACE(at);
    TimelinePort port(timeline({{5, kAnswer}, {at, "\x1b"}, {at + 100, "a"}}));
    con::KeySource source(port);
    source.read_before_question();
    ASSERT_TRUE(source.await_answer());
    con::Keyboard keyboard(source);
    EXPECT_EQ(keyboard.next_key(), 27);
    EXPECT_EQ(port.now_ms(), at + 10);
    EXPECT_EQ(keyboard.next_key(), 'a');
  }
}

struct WaitCase {
  const char* name;
  std::vector<At> pieces;
  int menu_ms;
  Answer answer;
  std::vector<int> keys;
};

std::vector<At> every(int gap_ms, int count, const std::string& bytes) {
  std::vector<At> out;
  for (int i = 1; i <= count; ++i) out.push_back({i * gap_ms, bytes});
  return out;
}

// Only what may still become the answer keeps the wait going.
const WaitCase kWaitCases[] = {
    {"a silent terminal", {}, 1000, std::nullopt, {}},
    {"keys typed meanwhile",
     {{500, "a"}, {900, "b"}, {1300, "c"}},
     1000,
     std::nullopt,
     codes("abc")},
    {"a key every 900 ms", every(900, 8, "k"), 1000, std::nullopt, codes("kkkkkkkk")},
    {"the answer at once", {{5, kAnswer}}, 5, kAt7And5, {}},
    {"the answer in pieces 900 ms apart",
     {{5, "\x1b[1"}, {905, "2;4"}, {1805, "0R"}},
     1805,
     std::pair{40, 12},
     {}},
    {"what may begin the answer", {{900, "\x1b[12"}}, 1900, std::nullopt, {}},
    {"Escape alone may begin it", {{900, "\x1b"}}, 1900, std::nullopt, {27}},
    {"Alt+X", {{900, "\x1bx"}}, 1000, std::nullopt, {0, 45}},
    {"Escape, then the x that makes it Alt+X",
     {{900, "\x1b"}, {905, "x"}},
     1000,
     std::nullopt,
     {0, 45}},
    {"Up", {{900, "\x1b[A"}}, 1000, std::nullopt, {0, 72}},
    {"an answer cut short by keys", {{5, "\x1b[1"}, {300, "ab"}}, 1000, std::nullopt, codes("ab")},
    {"a control string", {{900, "\x1b]0;title\a"}}, 1000, std::nullopt, {}},
};

TEST(StartUpWait, LastsASecondForEachPieceOfTheAnswerOnly) {
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.name);
    const StartUp s = start_up(c.pieces);
    EXPECT_EQ(s.menu_ms, c.menu_ms);
    EXPECT_EQ(s.answer, c.answer);
    EXPECT_EQ(s.keys, c.keys);
  }
}

struct TimingCase {
  const char* name;
  std::vector<At> keys;  // from 0 ms
  std::vector<int> decoded;
};

const TimingCase kTimingCases[] = {
    {"Escape, q 50 ms later", {{0, "\x1b"}, {50, "q"}}, {27, 'q'}},
    {"Escape, q within a pause", {{0, "\x1b"}, {5, "q"}}, {0, 16}},
    {"Escape [ A b 50 ms apart",
     {{0, "\x1b"}, {50, "["}, {100, "A"}, {150, "b"}},
     {27, '[', 'A', 'b'}},
    {"Up, b 50 ms later", {{0, "\x1b[A"}, {50, "b"}}, {0, 72, 'b'}},
    {"Escape [, A after the next pause", {{0, "\x1b"}, {5, "["}, {30, "A"}}, {0, 'A'}},
    // The pause after [ runs from where the one before ended, not from ['s arrival.
    {"Escape [ A, A within the second pause", {{0, "\x1b"}, {5, "["}, {18, "A"}}, {0, 72}},
    {"Escape twice within a pause", {{0, "\x1b"}, {5, "\x1b"}}, {27, 27}},
    {"Escape alone", {{0, "\x1b"}}, {27}},
    {"F12, its ~ within a pause", {{0, "\x1b[24"}, {8, "~x"}}, {0, 134, 'x'}},
};

std::vector<At> shifted(std::vector<At> pieces, int by_ms) {
  for (At& piece : pieces) piece.ms += by_ms;
  return pieces;
}

// The 10 ms rule decides alike for keys typed while the question waits for its answer,
// after start-up, and across the end of the wait.
TEST(TypedKeys, DecodeDuringTheWaitAsAfterIt) {
  for (const TimingCase& c : kTimingCases) {
    SCOPED_TRACE(c.name);
    const StartUp during = start_up(shifted(c.keys, 100));
    EXPECT_EQ(during.keys, c.decoded) << "typed while the question waits";
    EXPECT_EQ(during.sleeps, 0) << "pauses long past are answered from the times";
    EXPECT_EQ(start_up(shifted(c.keys, 5000)).keys, c.decoded) << "typed after start-up";
    std::vector<At> answered = shifted(c.keys, 100);
    answered.front().bytes = kAnswer + answered.front().bytes;
    EXPECT_EQ(start_up(answered).keys, c.decoded) << "the answer in the first key's read";
  }
}

}  // namespace

/*
 * Feeds scripted bytes with arrival times to the keyboard on a virtual clock and compares the keys
 * that come out with expected lists. In the decoding tests a timeline becomes a source, the source
 * feeds a keyboard, and the keys are collected until the input ends. A special key comes out as
 * two values, 0 and then its code, so a sequence that breaks off can leave a 0 alone. Where the
 * number of pauses is compared too, each stands for 10 ms in which further bytes may still join an
 * Escape. The queue tests need no source and push and pop directly.
 */
#include "console/keyboard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "all_keys.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"
#include "support/timeline_source.hpp"

namespace {

using testsupport::Arrival;
using testsupport::burst;
using ScriptedSource = testsupport::TimelineSource;

// Joins the two without sorting by time, so the later bytes belong in the second argument.
std::vector<Arrival> then(std::vector<Arrival> a, const std::vector<Arrival>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using unittest::all_keys;

// A std::string, so that adding a single char appends it; on a bare literal the same plus would
// move the pointer.
const std::string kEsc = "\x1b";

// The code is the value that follows the 0. The Alt test reuses this type for a whole row of keys,
// where the code is that of the row's first key.
struct KeyRow {
  std::string_view after_escape;
  int code;
};

TEST(KeyboardEncodings, EveryRowGivesZeroThenItsCode) {
  // Several encodings may share a code: [H and [1~ both give 71. [G is absent because it gives one
  // value with no 0 before it.
  const KeyRow rows[] = {
      {"[A", 72},   {"OA", 72},    {"[B", 80},    {"OB", 80},   {"[C", 77},   {"OC", 77},
      {"[D", 75},   {"OD", 75},    {"[H", 71},    {"[1~", 71},  {"[K", 79},   {"[4~", 79},
      {"[5~", 73},  {"[6~", 81},   {"[2~", 82},   {"[3~", 83},  {"[[A", 59},  {"OP", 59},
      {"[[B", 60},  {"OQ", 60},    {"[[C", 61},   {"OR", 61},   {"[[D", 62},  {"OS", 62},
      {"[[E", 63},  {"[15~", 63},  {"[17~", 64},  {"[18~", 65}, {"[19~", 66}, {"[20~", 67},
      {"[21~", 68}, {"[23~", 133}, {"[24~", 134}, {"[25~", 86}, {"[26~", 87}, {"[28~", 88},
      {"[29~", 89}, {"[31~", 90},  {"[32~", 91},  {"[33~", 92}, {"[34~", 93},
  };
  for (const KeyRow& row : rows) {
    ScriptedSource source(burst(kEsc + std::string(row.after_escape)));
    con::Keyboard keyboard(source);
    EXPECT_EQ(all_keys(keyboard), (std::vector<int>{0, row.code})) << "Esc " << row.after_escape;
  }
}

// Start-up keeps typed-ahead sequences whole only when they are keys of the table.
TEST(KeyboardEncodings, WholeEncodingsAreTheTablesOnly) {
  struct Row {
    std::string_view after_escape;
    bool key;
  };
  // Stricter than decoding: Esc [5 and Esc [5q both decode to 0, 73, yet neither is a whole
  // encoding, because the closing ~ is missing or wrong. A cursor report such as [5;7R must be
  // refused as well, and so must a key with a byte too many, [A~.
  const Row rows[] = {
      {"[A", true},   {"OP", true},  {"[[E", true},  {"[G", true},     {"[1~", true},
      {"[15~", true}, {"[5~", true}, {"[24~", true}, {"x", true},      {"=", true},
      {"", false},    {"[", false},  {"[5", false},  {"[5q", false},   {"[24", false},
      {"[15", false}, {"[Z", false}, {"OM", false},  {"[1;5A", false}, {"[5;7R", false},
      {"[A~", false}, {"X", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(con::is_key_encoding(row.after_escape), row.key) << "Esc " << row.after_escape;
  }
}

TEST(KeyboardEncodings, KeypadCentreGivesFiveAlone) {
  ScriptedSource source(burst(kEsc + "[G"));
  con::Keyboard keyboard(source);
  EXPECT_EQ(all_keys(keyboard), (std::vector<int>{'5'}));
}

TEST(KeyboardEncodings, AltFollowsTheKeyboardRows) {
  const KeyRow rows[] = {
      {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}, {"1234567890-=", 120}};
  int tried = 0;
  for (const KeyRow& row : rows) {
    // Codes count up along a row: x stands at index 1 of the row that starts at 44, so Alt+X gives
    // 0, 45.
    for (std::size_t i = 0; i < row.after_escape.size(); ++i) {
      const char key = row.after_escape[i];
      ScriptedSource source(burst(kEsc + key));
      con::Keyboard keyboard(source);
      EXPECT_EQ(all_keys(keyboard), (std::vector<int>{0, row.code + static_cast<int>(i)}))
          << "Alt+" << key;
      ++tried;
    }
  }
  // 10 + 9 + 7 + 12 keys, so a key lost from a row above cannot go unnoticed.
  EXPECT_EQ(tried, 38);
}

struct FallbackCase {
  std::string_view bytes;
  std::vector<int> keys;
  int pauses;
};

TEST(KeyboardFallbacks, BytesThatFitNoRow) {
  // All bytes are there at 0 ms, yet each one looked for after the Escape still costs a pause. In
  // Esc [ 1 ; 5 A the pauses fetch [, 1, the ; that fits nothing and the 5 that goes with it: four
  // pauses, a 0, and A left as a key of its own.
  const FallbackCase cases[] = {
      // Right after Esc: handed back in arrival order, except a line feed.
      {"\x1b\x1b", {27, 27}, 1},
      {"\x1b\n", {10}, 1},
      {"\x1b!", {27, '!'}, 1},
      {"\x1bX", {27, 'X'}, 1},
      // Handed back unchanged: only a 127 read from raw input is the erase key.
      {"\x1b\x7f", {27, 127}, 1},
      {"\x1b[\x7f", {27, '[', 127}, 2},
      // Right after Esc [.
      {"\x1b[x", {27, '[', 'x'}, 2},
      // Later: dropped, and after Esc [ 1, [ 2 or [ 3 the next byte goes too.
      {"\x1b[[xy", {0, 'y'}, 3},
      {"\x1bOxy", {0, 'y'}, 2},
      {"\x1b[1;5A", {0, 'A'}, 4},
      {"\x1b[2xyz", {0, 'z'}, 4},
      {"\x1b[3xyz", {0, 'z'}, 4},
      {"\x1b[15xy", {0, 'y'}, 4},
      // The bytes stop before the encoding is complete.
      {"\x1b", {27}, 1},
      {"\x1b[", {0}, 2},
      {"\x1bO", {0}, 2},
      {"\x1b[[", {0}, 3},
      {"\x1b[1", {0}, 3},
      {"\x1b[2", {0}, 3},
      {"\x1b[15", {0}, 4},
      // Rows recognised at their last digit drop whatever byte follows, if any.
      {"\x1b[5", {0, 73}, 3},
      {"\x1b[5~z", {0, 73, 'z'}, 3},
      {"\x1b[5qz", {0, 73, 'z'}, 3},
      {"\x1b[24~~", {0, 134, '~'}, 4},
  };
  for (const FallbackCase& c : cases) {
    ScriptedSource source(burst(c.bytes));
    con::Keyboard keyboard(source);
    EXPECT_EQ(all_keys(keyboard), c.keys) << testsupport::escaped(c.bytes);
    EXPECT_EQ(source.pauses, c.pauses) << testsupport::escaped(c.bytes);
  }
}

TEST(KeyboardFallbacks, EscapeThenAnyOtherByteIsHandedBack) {
  // Bytes with a meaning of their own after Escape: the Alt keys, the two sequence openers, and
  // the line feed, which comes back without its 27. Byte 0 is not in the view, so it is tested.
  const std::string_view starts_a_row = "qwertyuiopasdfghjklzxcvbnm1234567890-=[O\n";
  for (int b = 0; b < 256; ++b) {
    if (starts_a_row.find(static_cast<char>(b)) != std::string_view::npos) continue;
    ScriptedSource source({{27, 0}, {static_cast<std::uint8_t>(b), 0}});
    con::Keyboard keyboard(source);
    EXPECT_EQ(all_keys(keyboard), (std::vector<int>{27, b})) << "Esc \\" << b;
  }
}

struct TimingCase {
  const char* name;
  std::vector<Arrival> timeline;
  std::vector<int> keys;
  int pauses;
};

TEST(KeyboardTiming, PausesDecideWhatBelongsToTheEscape) {
  // Pauses follow one another from 0 ms and include their last moment: the second ends at 20, so
  // an A at 20 completes the arrow and one at 21 is a separate key. After Esc [ 1 ; the fourth
  // pause ends at 40, so a 5 arriving at 50 escapes being dropped.
  const TimingCase cases[] = {
      {"lone Escape", {{27, 0}}, {27}, 1},
      {"x 50 ms later", {{27, 0}, {'x', 50}}, {27, 'x'}, 1},
      {"x within the pause", {{27, 0}, {'x', 10}}, {0, 45}, 1},
      {"x just after the pause", {{27, 0}, {'x', 11}}, {27, 'x'}, 1},
      {"arrow at once", burst("\x1b[A"), {0, 72}, 2},
      {"arrow's last byte at the second pause", then(burst("\x1b["), burst("A", 20)), {0, 72}, 2},
      {"arrow's last byte late", then(burst("\x1b["), burst("A", 21)), {0, 'A'}, 2},
      {"dropped byte not yet there", then(burst("\x1b[5"), burst("~", 100)), {0, 73, '~'}, 3},
      {"byte after the mismatch late", then(burst("\x1b[1;"), burst("5A", 50)), {0, '5', 'A'}, 4},
  };
  for (const TimingCase& c : cases) {
    ScriptedSource source(c.timeline);
    con::Keyboard keyboard(source);
    EXPECT_EQ(all_keys(keyboard), c.keys) << c.name;
    EXPECT_EQ(source.pauses, c.pauses) << c.name;
  }
}

TEST(KeyboardTiming, LoneEscapeReturnsAfterOnePause) {
  ScriptedSource source({{27, 0}});
  con::Keyboard keyboard(source);
  EXPECT_EQ(keyboard.next_key(), 27);
  EXPECT_EQ(source.pauses, 1);
  EXPECT_EQ(source.now_ms, 10);
}

struct PlainCase {
  const char* name;
  std::vector<Arrival> timeline;
  std::vector<int> keys;
};

TEST(KeyboardPlainBytes, ReturnedOnePerCallWithoutPausing) {
  // The zero byte is given as an Arrival because a string literal passed to burst would end at it.
  // High bytes must come back as 0x80 to 0xff, not as negative numbers.
  const PlainCase cases[] = {
      {"Delete byte is Backspace", burst("\x7f"), {8}},
      {"Backspace", burst("\b"), {8}},
      {"Enter", burst("\r"), {13}},
      {"Ctrl+C", burst("\x03"), {3}},
      {"Ctrl+Space queues nothing", {{0, 0}, {'a', 1000}}, {0, 'a'}},
      {"UTF-8 letter", burst("\xc3\xa9"), {0xc3, 0xa9}},
      {"typed ahead", burst("abc"), {'a', 'b', 'c'}},
      {"high bytes", burst("\x80\xff"), {0x80, 0xff}},
  };
  for (const PlainCase& c : cases) {
    ScriptedSource source(c.timeline);
    con::Keyboard keyboard(source);
    EXPECT_EQ(all_keys(keyboard), c.keys) << c.name;
    EXPECT_EQ(source.pauses, 0) << c.name;
  }
}

TEST(KeyboardEnd, EndOfInputIsFinal) {
  ScriptedSource source(burst("\x1bX"));
  con::Keyboard keyboard(source);
  EXPECT_EQ(keyboard.next_key(), 27);
  EXPECT_EQ(keyboard.next_key(), 'X');
  // The source has nothing more to give, but the end counts only once a read has run into it.
  EXPECT_FALSE(keyboard.at_end());
  EXPECT_EQ(keyboard.next_key(), std::nullopt);
  EXPECT_TRUE(keyboard.at_end());
  // Once the end has been seen, further reads must answer without calling the source again.
  const int calls = source.calls;
  EXPECT_EQ(keyboard.next_key(), std::nullopt);
  EXPECT_EQ(keyboard.read_key(), 0);
  EXPECT_EQ(source.calls, calls);
}

TEST(KeyboardEnd, ReadKeyGivesZeroAtEnd) {
  ScriptedSource source({});
  con::Keyboard keyboard(source);
  // A 0 is also the first half of a special key, so only at_end tells the two apart.
  EXPECT_EQ(keyboard.read_key(), 0);
  EXPECT_TRUE(keyboard.at_end());
}

TEST(KeyboardQueue, DropsWhatArrivesWhileFull) {
  con::KeyQueue queue;
  // The queue holds 19, so 0 to 18 stay and 19 to 24 are lost; the oldest are never overwritten.
  for (int c = 0; c < 25; ++c) queue.push(static_cast<std::uint8_t>(c));
  EXPECT_EQ(queue.size(), con::KeyQueue::kCapacity);
  for (int c = 0; c < 19; ++c) EXPECT_EQ(queue.pop(), c);
  EXPECT_EQ(queue.pop(), std::nullopt);
  EXPECT_TRUE(queue.empty());
}

TEST(KeyboardQueue, KeepsOrderWhenRefilled) {
  con::KeyQueue queue;
  std::vector<int> expected;
  // After ten pops, 10 to 18 are still queued and must come out before the new values, 100 to 109.
  for (int c = 0; c < 19; ++c) queue.push(static_cast<std::uint8_t>(c));
  for (int c = 0; c < 10; ++c) EXPECT_EQ(queue.pop(), c);
  for (int c = 10; c < 19; ++c) expected.push_back(c);
  // Room for ten more; the last two are dropped.
  for (int c = 100; c < 112; ++c) queue.push(static_cast<std::uint8_t>(c));
  for (int c = 100; c < 110; ++c) expected.push_back(c);
  std::vector<int> popped;
  while (const auto c = queue.pop()) popped.push_back(*c);
  EXPECT_EQ(popped, expected);
}

}  // namespace

// Keys read with a deadline and looked for without waiting, on a virtual clock: the
// keyboard over the console's byte source over a scripted port, so they share ReadKey's
// queue and its pauses exactly as in the program.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "console/key_source.hpp"
#include "support/timeline_source.hpp"

namespace {

using std::chrono::milliseconds;
using testsupport::TimelinePort;

struct At {
  int ms;
  std::string bytes;
};

// One step of the program: read a key by a moment, look whether one waits, or work
// until a moment without reading.
struct Op {
  enum Kind { kReadBy, kLook, kWorkTo } kind;
  int ms = 0;
};
constexpr Op read_by(int ms) {
  return {Op::kReadBy, ms};
}
constexpr Op kLook{Op::kLook};
constexpr Op work_to(int ms) {
  return {Op::kWorkTo, ms};
}

struct Script {
  const char* name;
  std::vector<At> arrivals;
  bool ends;  // the input ends after the last arrival
  std::vector<Op> ops;
  // Each read as "code@ms" ("-" given up, "end"), each look "yes" or "no", then how often
  // the port was waited on and slept on.
  std::string log;
};

void PrintTo(const Script& s, std::ostream* out) {
  *out << s.name;
}

std::string run(const Script& s) {
  std::vector<testsupport::Arrival> timeline;
  for (const At& piece : s.arrivals) {
    const auto bytes = testsupport::burst(piece.bytes, piece.ms);
    timeline.insert(timeline.end(), bytes.begin(), bytes.end());
  }
  TimelinePort port(timeline, s.ends);
  con::KeySource source(port);
  con::Keyboard keyboard(source);
  std::string log;
  for (const Op& op : s.ops) {
    switch (op.kind) {
      case Op::kReadBy: {
        const auto key = keyboard.next_key_by(milliseconds(op.ms));
        if (key) {
          log += std::to_string(*key) + "@" + std::to_string(port.now_ms());
        } else {
          log += keyboard.at_end() ? "end" : "-@" + std::to_string(port.now_ms());
        }
        break;
      }
      case Op::kLook:
        log += keyboard.key_waiting() ? "yes" : "no";
        break;
      case Op::kWorkTo:
        port.advance_to(milliseconds(op.ms));
        continue;
    }
    log += ' ';
  }
  return log + "waits=" + std::to_string(port.waits) + " sleeps=" + std::to_string(port.sleeps);
}

const Script kScripts[] = {
    {"NothingComesByTheDeadline", {}, false, {read_by(50)}, "-@50 waits=1 sleeps=0"},
    {"AKeyInTime", {{30, "a"}}, false, {read_by(50)}, "97@30 waits=1 sleeps=0"},
    {"AKeyTooLateIsKeptForTheNextRead",
     {{60, "a"}},
     false,
     {read_by(50), read_by(100)},
     "-@50 97@60 waits=2 sleeps=0"},
    {"ADeadlineOfNowDoesNotWait", {{60, "a"}}, false, {read_by(0)}, "-@0 waits=0 sleeps=0"},
    {"WhatHasComeIsTakenAtADeadlineOfNow",
     {{0, "ab"}},
     false,
     {work_to(5), read_by(5), read_by(5)},
     "97@5 98@5 waits=0 sleeps=0"},
    // The code owed after the 0 needs no byte and no wait.
    {"TheCodeAfterTheZeroComesAtOnce",
     {{0, "\x1b[A"}},
     false,
     {read_by(0), read_by(0)},
     "0@20 72@20 waits=0 sleeps=2"},
    {"EscapeAloneInTime", {{40, "\x1b"}}, false, {read_by(45)}, "27@50 waits=1 sleeps=1"},
    // Begun before the deadline, decoded whole after it with its pauses, as ReadKey would.
    {"AKeyBegunInTimeIsReadWhole",
     {{45, "\x1b"}, {48, "[A"}},
     false,
     {read_by(50), read_by(50)},
     "0@65 72@65 waits=1 sleeps=2"},
    {"LooksSeeKeysTypedTogether",
     {{0, "xq"}},
     false,
     {kLook, read_by(0), kLook, read_by(0), kLook},
     "yes 120@0 yes 113@0 no waits=0 sleeps=0"},
    {"ALookSeesOnlyWhatHasCome",
     {{30, "a"}},
     false,
     {kLook, work_to(30), kLook, read_by(30)},
     "no yes 97@30 waits=0 sleeps=0"},
    {"ALookSeesTheCodeOwed",
     {{0, "\x1b[A"}},
     false,
     {read_by(0), kLook, read_by(0), kLook},
     "0@20 yes 72@20 no waits=0 sleeps=2"},
    {"ALoneEscapeIsAKeyToALook", {{0, "\x1b"}}, false, {kLook}, "yes waits=0 sleeps=0"},
    {"TheEndIsSeenByLooksAndReads",
     {{0, "a"}},
     true,
     {kLook, read_by(0), kLook, read_by(50), kLook},
     "yes 97@0 yes end yes waits=0 sleeps=0"},
};

class TimedKeys : public testing::TestWithParam<Script> {};

TEST_P(TimedKeys, ShareTheQueueAndWaitOnceForTheTimeLeft) {
  EXPECT_EQ(run(GetParam()), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(KeysWithoutBlocking, TimedKeys, testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeysWithoutBlocking, ALookAtTheEndMakesTheNextReadTheEnd) {
  TimelinePort port({}, true);
  con::KeySource source(port);
  con::Keyboard keyboard(source);
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_TRUE(keyboard.at_end());
  EXPECT_EQ(keyboard.next_key(), std::nullopt);
}

TEST(KeysWithoutBlocking, ATimeoutBecomesADeadlineOnTheClock) {
  using con::Instant;
  const Instant now = std::chrono::seconds(5);
  const struct {
    Instant now;
    milliseconds timeout;
    Instant deadline;
  } cases[] = {
      {now, milliseconds(0), now},
      {now, milliseconds(-3), now},
      {now, milliseconds(20), now + milliseconds(20)},
      {now, milliseconds::max(), con::kNoLimit},
      {now, std::chrono::floor<milliseconds>(con::kNoLimit - now), con::kNoLimit},
      {now, std::chrono::floor<milliseconds>(con::kNoLimit - now) - milliseconds(1),
       now + std::chrono::floor<milliseconds>(con::kNoLimit - now) - milliseconds(1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(con::deadline_after(c.now, c.timeout), c.deadline) << c.timeout.count() << " ms";
  }
}

}  // namespace

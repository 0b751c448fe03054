// Input on the terminal that no person types: a line of megabytes, random bytes at the
// menu and in every option, cursor answers that are broken or huge, and key encodings
// that arrive split over several reads.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pty_harness.hpp"
#include "support/build_kind.hpp"

namespace termtest {
namespace {

using Clock = std::chrono::steady_clock;
using termdemo::at_fresh_prompt;
using termdemo::wait_for_menu;

// A figure of /proc/<pid>/status or /proc/<pid>/io, such as "VmHWM:" or "rchar:".
std::optional<long> proc_figure(pid_t pid, const char* file, std::string_view key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string word;
  while (in >> word) {
    if (word == key) {
      long value = 0;
      if (in >> value) return value;
    }
  }
  return std::nullopt;
}

long peak_memory_kib(const PtySession& pty) {
  return proc_figure(pty.pid(), "status", "VmHWM:").value_or(-1);
}

// Settings of before, and an exit status from `allowed`.
void expect_clean_end(PtySession& pty, const std::vector<std::string>& allowed) {
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  const std::string how = describe_status(status);
  EXPECT_NE(std::find(allowed.begin(), allowed.end(), how), allowed.end()) << how;
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()))
      << describe_settings(pty.settings_now());
}

// ---- A line of megabytes typed at the prompt ------------------------------------------

// Letters that repeat with a period that is no divisor of the row width.
char typed_char(std::size_t i) {
  return static_cast<char>('a' + i % 23);
}

struct TypedLine {
  Clock::duration time;  // from the first key to the last key's echo
  long peak_kib;
};

// Types `size` characters without Enter, in pieces, while the emulator takes the echo;
// then Enter, which brings the menu back, and "0".
TypedLine type_long_line(std::size_t size) {
  // About what the terminal's input queue takes at once.
  constexpr std::size_t kChunk = 4096;
  PtySession pty({TERMDEMO_PATH});
  EXPECT_TRUE(wait_for_menu(pty));
  const auto start = Clock::now();
  std::string chunk;
  for (std::size_t sent = 0; sent < size; sent += chunk.size()) {
    chunk.clear();
    for (std::size_t i = sent; i < std::min(size, sent + kChunk); ++i) chunk += typed_char(i);
    pty.send(chunk);
  }
  // The echo starts on the prompt's row: the last key lands on the bottom row after the scrolls.
  const int cols = pty.cols();
  const std::size_t tail = size % static_cast<std::size_t>(cols);
  const std::size_t last_full_row = size - tail - static_cast<std::size_t>(cols);
  std::string row_24, row_25;
  for (std::size_t i = 0; i < static_cast<std::size_t>(cols); ++i) {
    row_24 += typed_char(last_full_row + i);
  }
  for (std::size_t i = size - tail; i < size; ++i) row_25 += typed_char(i);
  EXPECT_TRUE(pty.wait_for(
      "the whole line echoed",
      [&] {
        return pty.cursor() == Position{static_cast<int>(tail) + 1, 25} &&
               pty.row_text(25) == row_25 && pty.row_text(24) == row_24;
      },
      milliseconds(60000)));
  const TypedLine typed{Clock::now() - start, peak_memory_kib(pty)};
  pty.send("\r");
  EXPECT_TRUE(wait_for_menu(pty, 2));
  termdemo::expect_ends_with_0(pty);
  return typed;
}

// An unoptimised build (the sanitizer build is one) takes some 3 us a key instead of 0.2:
// there the lines are a fifth as long, to keep the test within seconds.
constexpr std::size_t kMiB = 1 << 20;
constexpr std::size_t kLargeLine = build_kind::kOptimised ? 10 * kMiB : 2 * kMiB;

TEST(HostileTerminal, TypedLineOfMegabytesTakesTimeAndMemoryInProportion) {
  const TypedLine small = type_long_line(kLargeLine / 10);
  const TypedLine large = type_long_line(kLargeLine);
  using std::chrono::duration_cast;
  const auto small_ms = duration_cast<milliseconds>(small.time).count();
  const auto large_ms = duration_cast<milliseconds>(large.time).count();
  RecordProperty("small_ms", std::to_string(small_ms));
  RecordProperty("large_ms", std::to_string(large_ms));
  RecordProperty("small_peak_kib", std::to_string(small.peak_kib));
  RecordProperty("large_peak_kib", std::to_string(large.peak_kib));
  // Linear: about ten times as long, far from the hundred of a quadratic cost.
  EXPECT_LT(large_ms, 30 * std::max<long>(small_ms, 50))
      << kLargeLine / 10 << " keys: " << small_ms << " ms, " << kLargeLine << ": " << large_ms
      << " ms";
  EXPECT_LT(large.peak_kib - small.peak_kib, static_cast<long>(8 * (kLargeLine * 9 / 10) / 1024))
      << kLargeLine / 10 << " keys: " << small.peak_kib << " KiB, " << kLargeLine << ": "
      << large.peak_kib << " KiB";
}

// ---- Random bytes as keys ---------------------------------------------------------------

std::string random_keys(std::uint32_t seed, std::size_t size) {
  std::mt19937 generator(seed);
  std::string keys(size, '\0');
  for (char& c : keys) c = static_cast<char>(generator() & 0xFF);
  return keys;
}

// The menu (an empty choice) or the option whose routine is running when the keys come.
class RandomKeys : public testing::TestWithParam<std::string> {};

TEST_P(RandomKeys, NeitherCrashNorHangAndEndCleanly) {
  const std::string& option = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  const long start_kib = peak_memory_kib(pty);
  if (!option.empty()) {
    const std::size_t mark = termdemo::choose(pty, option);
    // The routine has written and waits for a key or a line, or has already returned.
    ASSERT_TRUE(pty.wait_for("option " + option + " under way", [&] {
      return pty.bytes_received() > mark + option.size() + 2 && pty.process_state() == 'S';
    }));
  }
  // Each Escape among them costs a 10 ms pause or more: some 64 of them here.
  constexpr std::size_t kKeys = 16 * 1024, kPiece = 1024;
  const std::string keys =
      random_keys(static_cast<std::uint32_t>(option.empty() ? 0 : option[0]), kKeys);
  // A random line "0" ends the program, and one "8" may meet a random number text: 106.
  long peak_kib = start_kib;
  for (std::size_t at = 0; at < keys.size() && pty.running(); at += kPiece) {
    pty.send(keys.substr(at, kPiece));
    peak_kib = std::max(peak_kib, peak_memory_kib(pty));
  }
  RecordProperty("peak_growth_kib", std::to_string(peak_kib - start_kib));
  EXPECT_LT(peak_kib - start_kib, static_cast<long>(8 * 1024 + 16 * kKeys / 1024))
      << "at the menu " << start_kib << " KiB, at the most " << peak_kib << " KiB";
  // Enter, then "0": each round ends a line, a key wait or a number, so the menu's "0"
  // comes within a few rounds.
  for (int round = 0; round < 20 && pty.running(); ++round) {
    pty.send("\r0\r");
    pty.pump(milliseconds(50));
  }
  // Keys still arriving once the settings are back are the terminal's again: a Ctrl+C or
  // Ctrl+\ among them interrupts the last steps of the shutdown.
  expect_clean_end(pty, {"exit status 0", "exit status 106", "killed by signal 2 (Interrupt)",
                         "killed by signal 3 (Quit)"});
}

INSTANTIATE_TEST_SUITE_P(HostileTerminal, RandomKeys,
                         testing::Values("", "1", "2", "3", "4", "5", "6", "7", "8", "9"),
                         [](const auto& info) {
                           return info.param.empty() ? std::string("AtTheMenu")
                                                     : "InOption" + info.param;
                         });

// ---- Answers to the cursor question -----------------------------------------------------

struct AnswerCase {
  const char* name;
  std::vector<std::string> pieces;  // sent one by one, `gap` apart
  milliseconds gap;
  bool complete;     // taken as the answer: start-up goes on at once after the last piece
  std::string kept;  // what start-up keeps as keys typed ahead, echoed at the prompt
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.name;
}

class CursorAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(CursorAnswer, StartUpGoesOnAndKeepsOnlyKeys) {
  const AnswerCase& c = GetParam();
  PtyOptions options;
  options.answer_queries = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(pty.wait_for("the cursor question",
                           [&] { return pty.output().find("\x1b[6n") != std::string::npos; }));
  for (std::size_t i = 0; i < c.pieces.size(); ++i) {
    if (i > 0) pty.pump(c.gap);
    pty.send(c.pieces[i]);
  }
  const auto answered = Clock::now();
  ASSERT_TRUE(pty.wait_for("the menu with what was kept echoed", [&] {
    return termdemo::menus_drawn(pty) == 1 && pty.row_text(kPromptRow) == c.kept &&
           pty.cursor() == Position{static_cast<int>(c.kept.size()) + 1, kPromptRow};
  }));
  const auto waited = Clock::now() - answered;
  if (c.complete) {
    // The one-second wait for more of the answer was not taken.
    EXPECT_LT(waited, milliseconds(900));
  } else {
    EXPECT_GE(waited, milliseconds(900));
  }
  pty.send(c.kept.empty() ? "0\r" : "\r0\r");
  expect_clean_end(pty, {"exit status 0"});
  EXPECT_EQ(termdemo::menus_drawn(pty), c.kept.empty() ? 1u : 2u);
}

const std::string kHugeNumber(5000, '1');

INSTANTIATE_TEST_SUITE_P(
    HostileTerminal, CursorAnswer,
    testing::Values(AnswerCase{"Plain", {"\x1b[5;7R"}, milliseconds(0), true, ""},
                    AnswerCase{"InPieces", {"\x1b[1", "2;4", "0R"}, milliseconds(300), true, ""},
                    AnswerCase{"GarbageIsTypedAhead", {"hello"}, milliseconds(0), false, "hello"},
                    AnswerCase{"KeysAfterTheAnswer", {"\x1b[5;7Rxy"}, milliseconds(0), true, "xy"},
                    AnswerCase{
                        "TruncatedAfterTheSemicolon", {"\x1b[12;"}, milliseconds(0), false, ""},
                    AnswerCase{"TruncatedInTheRow", {"\x1b[12"}, milliseconds(0), false, ""},
                    AnswerCase{"OutOfRange", {"\x1b[99999;99999R"}, milliseconds(0), true, ""},
                    AnswerCase{"Zero", {"\x1b[0;0R"}, milliseconds(0), true, ""},
                    AnswerCase{"TenKilobytes",
                               {"\x1b[" + kHugeNumber + ";" + kHugeNumber + "R"},
                               milliseconds(0),
                               true,
                               ""},
                    AnswerCase{"TenKilobytesTruncated",
                               {"\x1b[" + kHugeNumber + kHugeNumber},
                               milliseconds(0),
                               false,
                               ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Key encodings split over reads -----------------------------------------------------

struct SplitKey {
  const char* name;
  std::string bytes;
  std::string code;  // the special key's code, echoed by the line read after ReadKey
};

void PrintTo(const SplitKey& c, std::ostream* out) {
  *out << c.name;
}

class SplitEncoding : public testing::TestWithParam<SplitKey> {};

// Each piece is typed once the program has read the one before, well within the 10 ms
// pause that waits for the rest of an encoding. A piece that could not follow fast
// enough on a loaded machine proves nothing, so that attempt is made again.
TEST_P(SplitEncoding, IsOneKeyAtEveryBoundary) {
  const SplitKey& key = GetParam();
  constexpr milliseconds kInTime{6};
  std::string unproven;
  for (std::size_t split = 1; split < key.bytes.size(); ++split) {
    SCOPED_TRACE("split after byte " + std::to_string(split));
    bool proven = false;
    for (int attempt = 0; attempt < 5 && !proven; ++attempt) {
      PtySession pty({TERMDEMO_PATH});
      ASSERT_TRUE(termdemo::start_option(pty, "9", "Press key"));
      const auto chars_read = [&] { return proc_figure(pty.pid(), "io", "rchar:").value_or(0); };
      const long wanted = chars_read() + static_cast<long>(split);
      pty.send(key.bytes.substr(0, split));
      const auto first = Clock::now();
      while (chars_read() < wanted && Clock::now() - first < kInTime) std::this_thread::yield();
      const bool read_apart = chars_read() >= wanted;
      pty.send(key.bytes.substr(split));
      if (!read_apart || Clock::now() - first >= kInTime) continue;
      proven = true;
      ASSERT_TRUE(pty.wait_for("the key shown", [&] {
        return pty.row_text(kFirstOutputRow + 1) == "ReadKey:" &&
               pty.row_text(kFirstOutputRow + 2) == key.code;
      }));
      termdemo::expect_line_discarded_then_menu(pty, kFirstOutputRow + 2, key.code, "ok");
    }
    if (!proven) unproven += " " + std::to_string(split);
  }
  if (!unproven.empty()) {
    GTEST_SKIP() << "the machine was too busy to type the second piece within " << kInTime.count()
                 << " ms in five attempts, for the splits after byte" << unproven;
  }
}

INSTANTIATE_TEST_SUITE_P(HostileTerminal, SplitEncoding,
                         testing::Values(SplitKey{"F5", "\x1b[15~", "?"},
                                         SplitKey{"PageUp", "\x1b[5~", "I"},
                                         SplitKey{"F1", "\x1bOP", ";"},
                                         SplitKey{"F1Bracket", "\x1b[[A", ";"},
                                         SplitKey{"AltX", "\x1bx", "-"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

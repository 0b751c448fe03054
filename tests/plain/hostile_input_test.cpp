// Standard input that no person types: a line of many megabytes, and random bytes. Time
// and memory grow in proportion to the input, and the program always ends by itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "child_process.hpp"
#include "support/build_kind.hpp"
#include "support/menu_text.hpp"

namespace plaintest {

using expected::menu;

namespace {

constexpr std::size_t kMiB = 1 << 20;

Finished run_termdemo(const std::string& input) {
  return run_with_file({{TERMDEMO_PATH}, input, OutputTo::kPipe});
}

// One line of `size` characters that matches no choice, then "0": two menus.
Finished long_line_run(std::size_t size) {
  const Finished run = run_termdemo(std::string(size, '7') + "\n0\n");
  EXPECT_EQ(describe_status(run.status), exit_status(0)) << size;
  EXPECT_EQ(run.out, menu() + menu()) << size;
  return run;
}

TEST(HostileInput, TenMegabyteLineTakesTimeAndMemoryInProportion) {
  constexpr std::size_t kSmall = 1 * kMiB, kLarge = 10 * kMiB;
  const Finished small = long_line_run(kSmall);
  const Finished large = long_line_run(kLarge);
  RecordProperty("small_cpu_us", std::to_string(small.cpu.count()));
  RecordProperty("large_cpu_us", std::to_string(large.cpu.count()));
  RecordProperty("small_max_rss_kib", std::to_string(small.max_rss_kib));
  RecordProperty("large_max_rss_kib", std::to_string(large.max_rss_kib));
  // Ten times the line: ten times the work, far below the hundred of a quadratic cost.
  // The floor keeps start-up from making the small run look free.
  const auto floor = std::chrono::microseconds(20'000);
  EXPECT_LT(large.cpu, 30 * std::max(small.cpu, floor))
      << "1 MiB: " << small.cpu.count() << " us, 10 MiB: " << large.cpu.count() << " us";
  // A few copies of the line at most: the reader's, the stream's, the choice.
  const long extra_kib = large.max_rss_kib - small.max_rss_kib;
  EXPECT_LT(extra_kib, static_cast<long>(8 * (kLarge - kSmall) / 1024))
      << "1 MiB: " << small.max_rss_kib << " KiB, 10 MiB: " << large.max_rss_kib << " KiB";
}

// A line from a file is held once, in the room the file says it needs: the line itself
// and little more, where growing it by copying, or copying it once more, would hold
// nearly twice as much. The file is written in pieces, so the test's own memory, which
// the child counts until it execs, stays small.
TEST(HostileInput, ALongLineFromAFileIsHeldOnce) {
  constexpr std::size_t kLine = 64 * kMiB;
  std::FILE* const file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::string piece(kMiB, '7');
  for (std::size_t i = 0; i < kLine / kMiB; ++i) std::fputs(piece.c_str(), file);
  std::fputs("\n0\n", file);
  ASSERT_EQ(std::fflush(file), 0);
  const Finished tiny = run_termdemo("0\n");
  const Finished run = run_with_file({{TERMDEMO_PATH},
                                      "",
                                      OutputTo::kPipe,
                                      RLIM_INFINITY,
                                      InputFrom::kFile,
                                      false,
                                      ::fileno(file)});
  std::fclose(file);
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, menu() + menu());
  const long extra_kib = run.max_rss_kib - tiny.max_rss_kib;
  RecordProperty("max_rss_growth_kib", std::to_string(extra_kib));
  EXPECT_LT(extra_kib, static_cast<long>(kLine / 1024 * 5 / 4))
      << "\"0\": " << tiny.max_rss_kib << " KiB, 64 MiB line: " << run.max_rss_kib << " KiB";
}

// Where memory is short: a line that fits when held once is read; room for the rest of a
// larger file that cannot be had is not an error, the line only grows as from a pipe; a
// line that does not fit at all is runtime error 203.
struct ShortMemory {
  const char* name;
  std::size_t line;
  std::size_t after;  // bytes after the "0", never read
  int status;
};

void PrintTo(const ShortMemory& c, std::ostream* out) {
  *out << c.name;
}

class LongLineInShortMemory : public testing::TestWithParam<ShortMemory> {};

TEST_P(LongLineInShortMemory, IsReadOrIsRuntimeError203) {
  // Under the address sanitizer an allocation that fails aborts instead of throwing.
  if (build_kind::kAddressSanitizer) GTEST_SKIP() << "built with the address sanitizer";
  const ShortMemory& c = GetParam();
  constexpr rlim_t kAddressSpace = rlim_t{32} << 20;
  const Finished run =
      run_with_file({{TERMDEMO_PATH},
                     std::string(c.line, 'x') + "\n0\n" + std::string(c.after, 'y'),
                     OutputTo::kPipe,
                     kAddressSpace});
  EXPECT_EQ(describe_status(run.status), exit_status(c.status));
  if (c.status == 0) {
    EXPECT_EQ(run.out, menu() + menu());
  } else {
    EXPECT_TRUE(run.out.starts_with(menu() + "Runtime error 203 at $")) << run.out.substr(0, 600);
  }
}

INSTANTIATE_TEST_SUITE_P(HostileInput, LongLineInShortMemory,
                         testing::Values(ShortMemory{"FitsWhenHeldOnce", 20 * kMiB, 0, 0},
                                         ShortMemory{"NoRoomForTheRestOfTheFile", 4 * kMiB,
                                                     32 * kMiB, 0},
                                         ShortMemory{"LongerThanMemory", 36 * kMiB, 0, 203}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string random_bytes(std::uint32_t seed, std::size_t size) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(generator));
  return bytes;
}

class RandomInput : public testing::TestWithParam<std::uint32_t> {};

TEST_P(RandomInput, EndsByItselfWithinBoundedMemory) {
  const Finished tiny = run_termdemo("0\n");
  const std::string input = random_bytes(GetParam(), kMiB);
  const Finished run = run_termdemo(input);
  // The end of input ends the menu; a line that is exactly "8" starts the average, whose
  // random number text most likely ends it with 106.
  const std::string status = describe_status(run.status);
  EXPECT_TRUE(status == exit_status(0) || status == exit_status(106)) << status;
  EXPECT_TRUE(run.out.starts_with(menu())) << run.out.substr(0, 200);
  RecordProperty("max_rss_growth_kib", std::to_string(run.max_rss_kib - tiny.max_rss_kib));
  EXPECT_LT(run.max_rss_kib - tiny.max_rss_kib, static_cast<long>(16 * input.size() / 1024))
      << "\"0\": " << tiny.max_rss_kib << " KiB, random: " << run.max_rss_kib << " KiB";
}

INSTANTIATE_TEST_SUITE_P(HostileInput, RandomInput, testing::Values(1u, 2u, 3u, 4u, 5u));

}  // namespace
}  // namespace plaintest

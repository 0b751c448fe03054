// Output that meets a slow, small or failing standard output: every byte arrives when
// the writes are short, interrupted or would block, and a write that fails ends the
// program with its own status instead of passing for success or hanging.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "support/menu_text.hpp"

namespace plaintest {

using expected::menu;

namespace {

constexpr std::size_t kPasses = 200'000;

// `passes` lines that match no choice, then "0": as many menus and one more.
std::string lines_then_zero(std::size_t passes) {
  std::string input;
  input.reserve(passes * 2 + 2);
  for (std::size_t i = 0; i < passes; ++i) input += "x\n";
  return input + "0\n";
}

struct SlowPipeCase {
  const char* name;
  bool nonblocking_output;
};

void PrintTo(const SlowPipeCase& c, std::ostream* out) {
  *out << c.name;
}

class OnePagePipe : public testing::TestWithParam<SlowPipeCase> {};

// Some 95 MB through a pipe of one page: each 64 KiB block takes many writes, or waits.
TEST_P(OnePagePipe, SlowReaderGetsEveryMenuPassByteForByte) {
  SlowPipeRun run{{TERMDEMO_PATH}, lines_then_zero(kPasses)};
  run.nonblocking_output = GetParam().nonblocking_output;
  ExpectedStream check({{menu(), kPasses + 1}});
  const Finished done = run_into_slow_pipe(run, [&](std::string_view piece) { check.take(piece); });
  EXPECT_EQ(describe_status(done.status), exit_status(0));
  EXPECT_EQ(check.mismatch(), "");
  EXPECT_EQ(check.rest(), "");
}

INSTANTIATE_TEST_SUITE_P(Output, OnePagePipe,
                         testing::Values(SlowPipeCase{"Blocking", false},
                                         SlowPipeCase{"LeftNonBlocking", true}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::string_view kInterruptedLine = "no byte of this line is lost to a signal 0123456789";

TEST(Output, WritesInterruptedBySignalsLoseNoByte) {
  constexpr std::size_t kLines = 100'000;
  const SlowPipeRun run{{RUNTIME_PROBE_PATH, "interrupted-output", std::to_string(kLines)}, ""};
  // Plain output of a line end on the bottom row, row 25, is a line feed and a return.
  constexpr std::size_t kRows = 25;
  const std::string line(kInterruptedLine);
  ExpectedStream check({{line + "\n", kRows - 1}, {line + "\n\r", kLines - (kRows - 1)}});
  const Finished done = run_into_slow_pipe(run, [&](std::string_view piece) { check.take(piece); });
  EXPECT_EQ(describe_status(done.status), exit_status(0));
  EXPECT_EQ(check.mismatch(), "");
  // The signals did come, and most of the time the probe sat in a blocked write.
  std::smatch count;
  ASSERT_TRUE(std::regex_match(check.rest(), count, std::regex("interrupts: ([0-9]+)\n\r")))
      << check.rest();
  RecordProperty("interrupts", count[1]);
  EXPECT_GE(std::stoi(count[1]), 10);
}

struct FailureCase {
  const char* name;
  OutputTo output;
  bool ignore_sigpipe;
  std::string status;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

const FailureCase kFailures[] = {
    {"DevFull", OutputTo::kDevFull, false, exit_status(101)},
    {"Closed", OutputTo::kClosed, false, exit_status(101)},
    // As for any command in a pipeline; 13 is SIGPIPE.
    {"ReaderGone", OutputTo::kReaderGone, false, killed_by_signal(13)},
    {"ReaderGoneSigpipeIgnored", OutputTo::kReaderGone, true, exit_status(101)},
};

struct InputCase {
  const char* name;
  std::string input;
  InputFrom from;
};

void PrintTo(const InputCase& c, std::ostream* out) {
  *out << c.name;
}

const InputCase kInputs[] = {
    // Only the failed write can end this run: the input never ends.
    {"PipeLeftOpen", "x\n", InputFrom::kOpenPipe},
    // The output is held until the end, where the last of it fails.
    {"TwoLines", "x\n0\n", InputFrom::kFile},
    // Keys from a terminal, none typed: the failure ends the wait for the first.
    {"Terminal", "", InputFrom::kTerminal},
    // The first full block fails long before the input is used up.
    {"ManyPasses", lines_then_zero(kPasses), InputFrom::kFile},
};

class FailedWrite : public testing::TestWithParam<std::tuple<FailureCase, InputCase>> {};

TEST_P(FailedWrite, EndsTheProgramAtOnceWithItsStatus) {
  const auto& [failure, input] = GetParam();
  FileRun run{{TERMDEMO_PATH}, input.input, failure.output};
  run.input_from = input.from;
  run.ignore_sigpipe = failure.ignore_sigpipe;
  const Finished done = run_with_file(run);
  EXPECT_EQ(describe_status(done.status), failure.status);
  // Stopped at the first failure: far less work than the 200,000 passes take.
  if (input.input.size() > 1000) {
    static const Finished whole = run_with_file({{TERMDEMO_PATH}, input.input, OutputTo::kFile});
    EXPECT_LT(done.cpu * 4, whole.cpu)
        << "failed: " << done.cpu.count() << " us, whole run: " << whole.cpu.count() << " us";
  }
}

INSTANTIATE_TEST_SUITE_P(Output, FailedWrite,
                         testing::Combine(testing::ValuesIn(kFailures), testing::ValuesIn(kInputs)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace plaintest

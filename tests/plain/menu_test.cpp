// termdemo with standard input and output that are no terminal: the exact bytes of every
// menu pass, how lines end, the end of input, and option 9 reading the input itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "child_process.hpp"
#include "support/escaped.hpp"
#include "support/menu_text.hpp"

namespace plaintest {

using expected::menu;
using testsupport::escaped;

void PrintTo(OutputTo to, std::ostream* out) {
  *out << (to == OutputTo::kPipe ? "pipe" : "file");
}

namespace {

// Option 9 when ReadKey meets the end of input: it gives character 0.
const std::string kReadKeyAtEnd = std::string("Press key\nReadKey: ") + '\0' + '\n';

// What a run writes, told as letters: M for a menu pass, K for option 9 at end of input.
std::string expected(std::string_view script) {
  std::string out;
  for (const char step : script) out += step == 'M' ? menu() : kReadKeyAtEnd;
  return out;
}

struct FileCase {
  const char* name;
  std::string input;
  const char* script;
};

const FileCase kFileCases[] = {
    {"NothingMatchesThenZero", "\n1 \n 0\n01\n10\nx\n0\n", "MMMMMMM"},
    {"ZeroWithABlankDoesNotEnd", "0 \n 0\n0\n", "MMM"},
    {"CrLfLineEnds", "\r\n1 \r\n 0\r\n01\r\n10\r\nx\r\n0\r\n", "MMMMMMM"},
    {"LoneCrLineEnds", "\r1 \r 0\r01\r10\rx\r0\r", "MMMMMMM"},
    {"MixedLineEnds", "x\r\n\ry\n\n0", "MMMMM"},
    {"LfThenCrAreTwoLineEnds", "x\n\r0\n", "MMM"},
    {"LongLine", std::string(300, '1') + "\n0\n", "MM"},
    {"NothingIsReadAfterZero", "0\n9\n", "M"},
    {"ZeroWithoutALineEnd", "x\n0", "MM"},
    {"EmptyFile", "", "M"},
    {"OnlyALineEnd", "\n", "MM"},
    {"NoZeroWithAFinalLineEnd", "x\ny\n", "MMM"},
    {"NoZeroWithoutAFinalLineEnd", "x\ny", "MMM"},
    {"NoZeroEndingInCr", "x\r", "MM"},
    // The line reader has taken the whole small file, so ReadKey finds the end and
    // gives 0 at once; the routine's discard then takes the next line.
    {"Option9", "9\nabc\n0\n", "MKM"},
    {"Option9CrLf", "9\r\nabc\r\n0\r\n", "MKM"},
    {"Option9DiscardsTheNextLine", "9\n0\n0\n", "MKM"},
    {"Option9AsLastLine", "9\n", "MKM"},
    {"Option9AgainAtEnd", "9\nx\n9\n0\n", "MKMKM"},
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class FromFile : public testing::TestWithParam<std::tuple<FileCase, OutputTo>> {};

TEST_P(FromFile, WritesTheMenuOncePerPassAndEndsWithStatus0) {
  const auto& [c, output] = GetParam();
  const Finished run = run_with_file({{TERMDEMO_PATH}, c.input, output});
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  const std::string want = expected(c.script);
  EXPECT_EQ(run.out, want) << "got:\n" << escaped(run.out) << "\nwanted:\n" << escaped(want);
}

INSTANTIATE_TEST_SUITE_P(Plain, FromFile,
                         testing::Combine(testing::ValuesIn(kFileCases),
                                          testing::Values(OutputTo::kPipe, OutputTo::kFile)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == OutputTo::kPipe ? "_ToPipe"
                                                                              : "_ToFile");
                         });

// Input from a pipe, sent in steps: each step waits until the program has written what
// comes before it, so the program has already read everything sent so far.
struct PipeStep {
  std::string send;
  std::string then_output;  // what the program writes next, before the next step
};

struct PipeCase {
  const char* name;
  std::vector<PipeStep> steps;
};

const std::string kMenuText = menu();

const PipeCase kPipeCases[] = {
    // The LF arrives in a later read than the CR before it, and still belongs to it.
    {"CrAndLaterLfAreOneLineEnd", {{"x\r", kMenuText}, {"\n0\n", ""}}},
    {"CrAndLaterCrAreTwoLineEnds", {{"x\r", kMenuText}, {"\r0\n", kMenuText}}},
    // ReadKey takes all that is waiting (here four bytes after the key) and keeps what it
    // does not return; the line read that follows never sees "q" or the "9".
    {"ReadKeyKeepsTheRestOfItsPieceFromLineReads",
     {{"9\n", "Press key\n"}, {"kq\n9\n", "ReadKey: k\n"}, {"x\n0\n", kMenuText}}},
    {"ReadKeyWaitsForInput", {{"9\n", "Press key\n"}, {"z", "ReadKey: z\n"}, {"\n0\n", kMenuText}}},
};

void PrintTo(const PipeCase& c, std::ostream* out) {
  *out << c.name;
}

class FromPipe : public testing::TestWithParam<std::tuple<PipeCase, bool>> {};

// Also with the pipe left non-blocking: an empty read then is no end of input.
TEST_P(FromPipe, ReadsWhatArrivesAsItArrives) {
  const auto& [c, nonblocking] = GetParam();
  PipedChild child({TERMDEMO_PATH}, nonblocking);
  std::string want = kMenuText;
  ASSERT_TRUE(child.wait_for_size(want.size())) << escaped(child.output());
  for (const PipeStep& step : c.steps) {
    child.send(step.send);
    want += step.then_output;
    ASSERT_TRUE(child.wait_for_size(want.size())) << escaped(child.output());
  }
  const Finished run = child.finish();
  EXPECT_EQ(describe_status(run.status), exit_status(0));
  EXPECT_EQ(run.out, want) << "got:\n" << escaped(run.out) << "\nwanted:\n" << escaped(want);
}

INSTANTIATE_TEST_SUITE_P(Plain, FromPipe,
                         testing::Combine(testing::ValuesIn(kPipeCases), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "NonBlocking" : "");
                         });

}  // namespace
}  // namespace plaintest

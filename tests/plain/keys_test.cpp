// A library program's key reads on input that is no terminal and output that is none
// either: the keys, then the end told apart from a special key's 0, exact bytes
// (key_program.cpp in terminal/). Those calls write nothing of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace plaintest {
namespace {

struct KeyRun {
  const char* name;
  std::vector<std::string> args;
  std::string input;
  InputFrom from;
  std::string out;
};

void PrintTo(const KeyRun& r, std::ostream* out) {
  *out << r.name;
}

const KeyRun kKeyRuns[] = {
    {"ReadKeyToTheEnd", {"echo"}, "a\x1b[A", InputFrom::kFile, "ready 97 0 72 end"},
    {"KeyPressedToTheEnd", {"pressed"}, "a\x1b[A", InputFrom::kFile, "ready 97 0 72 end |"},
    {"KeyPressedInAPipeThatStaysOpen", {"pressed"}, "xq", InputFrom::kOpenPipe, "ready 120 113 |"},
    {"ReadKeyForToTheEnd", {"timed", "50"}, "a\x1b[A", InputFrom::kFile, "ready 97 0 72 end"},
    {"ReadKeyForAtOnceAtTheEnd", {"timed", "0"}, "", InputFrom::kFile, "ready end"},
    {"ReadKeyForInAPipeThatStaysOpen", {"timed", "0"}, "xq", InputFrom::kOpenPipe, "ready 120 113"},
    {"TheSignalKeysOptionChangesNothing",
     {"echo", "signal-keys"},
     "\x03q",
     InputFrom::kFile,
     "ready 3 113"},
};

class Keys : public testing::TestWithParam<KeyRun> {};

TEST_P(Keys, ExactBytes) {
  const KeyRun& r = GetParam();
  FileRun run;
  run.argv = {KEY_PROGRAM_PATH};
  run.argv.insert(run.argv.end(), r.args.begin(), r.args.end());
  run.input = r.input;
  run.input_from = r.from;
  const Finished done = run_with_file(run);
  EXPECT_EQ(describe_status(done.status), exit_status(0));
  EXPECT_EQ(done.out, r.out);
}

INSTANTIATE_TEST_SUITE_P(Plain, Keys, testing::ValuesIn(kKeyRuns),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plaintest

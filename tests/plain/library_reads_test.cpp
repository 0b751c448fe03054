// A library program's reads with input and output that are no terminal: the named keys
// against what ReadKey gives, and a number read that reports a bad text beside the one
// that ends the program with error 106.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "child_process.hpp"

namespace plaintest {
namespace {

struct ProbeRun {
  const char* name;
  const char* action;
  std::string input;
  std::string out;
  int exit_status;
};

void PrintTo(const ProbeRun& run, std::ostream* os) {
  *os << run.name;
}

class LibraryReads : public testing::TestWithParam<ProbeRun> {};

TEST_P(LibraryReads, GiveExactlyThis) {
  const ProbeRun& p = GetParam();
  const Finished run = run_with_file({{RUNTIME_PROBE_PATH, p.action}, p.input});
  EXPECT_EQ(describe_status(run.status), exit_status(p.exit_status));
  if (p.exit_status == 106) {
    const std::string report = "Runtime error 106 at $";
    ASSERT_GE(run.out.size(), p.out.size() + report.size()) << run.out;
    EXPECT_EQ(run.out.substr(0, p.out.size() + report.size()), p.out + report);
  } else {
    EXPECT_EQ(run.out, p.out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LibraryReads,
    testing::Values(
        // F11 and F12 are above 127: their names still compare equal with ReadKey's char.
        ProbeRun{"NamedKeys", "named-keys", "\x1b[23~\x1b[24~\x1b[A\rx\x1b",
                 "F11 F12 Up Enter 120 Escape ", 0},
        ProbeRun{"TryGoodNumbers", "try-integers", "12 -3\n$1F %101 &17 0x10\n",
                 "12\n-3\n31\n5\n15\n16\nend\n", 0},
        // The program goes on after each bad text; what ended it stays for the next read.
        ProbeRun{"TryBadNumbers", "try-integers", "forty 7\n2147483648\n12x\n-2147483648\n",
                 "not a number\n7\nnot a number\nnot a number\n-2147483648\nend\n", 0},
        ProbeRun{"TryAtOnceAtTheEnd", "try-integers", "", "end\n", 0},
        ProbeRun{"ReadGoodNumbers", "read-integers", "12 -3\n$1F\n", "12\n-3\n31\nend\n", 0},
        ProbeRun{"ReadBadNumberEnds", "read-integers", "7 forty 8\n", "7\n", 106}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace plaintest

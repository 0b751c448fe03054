// The runtime error report and exit status for each kind of runtime error, from a probe
// that starts like termdemo and then fails on purpose.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"
#include "support/build_kind.hpp"
#include "support/menu_text.hpp"

namespace plaintest {

using expected::menu;
namespace {

struct Report {
  int code = -1;
  // The address of line 1 (repeated on line 2), then one per caller line.
  std::vector<std::string> addresses;
};

// Checks the layout line by line and fills `report`; the whole of `text` must be the report.
testing::AssertionResult parse_report(std::string_view text, Report& report) {
  static const std::regex kFirst(R"(Runtime error ([0-9]+) at \$([0-9A-F]{8}))");
  static const std::regex kAddress(R"(  \$([0-9A-F]{8}))");
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      return testing::AssertionFailure() << "last line has no line end: " << text;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() < 4) {
    return testing::AssertionFailure() << "wanted at least 4 lines, got " << lines.size();
  }
  std::smatch m;
  if (!std::regex_match(lines[0], m, kFirst)) {
    return testing::AssertionFailure() << "line 1: '" << lines[0] << "'";
  }
  report.code = std::stoi(m[1]);
  report.addresses = {m[2]};
  if (lines[1] != "  $" + report.addresses[0]) {
    return testing::AssertionFailure()
           << "line 2 does not repeat the address: '" << lines[1] << "'";
  }
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (!std::regex_match(lines[i], m, kAddress)) {
      return testing::AssertionFailure() << "line " << i + 1 << ": '" << lines[i] << "'";
    }
    report.addresses.push_back(m[1]);
  }
  if (!lines.back().empty()) {
    return testing::AssertionFailure() << "last line is not empty: '" << lines.back() << "'";
  }
  return testing::AssertionSuccess();
}

std::size_t caller_lines(const Report& report) {
  return report.addresses.size() - 1;
}

constexpr std::size_t kMostCallersToNoTerminal = 257;

// Under the address sanitizer memory never runs out the program's way: its operator new
// reports exhaustion and aborts instead of throwing, and its shadow memory needs more
// address space than any limit that would bring exhaustion on leaves.
constexpr const char* kNoOutOfMemory =
    build_kind::kAddressSanitizer
        ? "built with the address sanitizer, whose operator new aborts instead of throwing"
        : nullptr;

Finished run_probe(const std::vector<std::string>& args, rlim_t address_space = RLIM_INFINITY) {
  std::vector<std::string> argv = {RUNTIME_PROBE_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_with_file({argv, "", OutputTo::kPipe, address_space});
}

struct SourcePlace {
  std::string function;
  std::string file;
};

// Where `address` lies in the source of `program`: the innermost inlined function first,
// the function the code was compiled into last.
std::vector<SourcePlace> locate(const char* program, const std::string& address) {
  const Finished run =
      run_with_file({{"addr2line", "-i", "-f", "-C", "-e", program, "0x" + address}, ""});
  std::vector<SourcePlace> chain;
  std::string_view rest = run.out;
  while (!rest.empty()) {
    const std::size_t function_end = rest.find('\n');
    if (function_end == std::string_view::npos) break;
    const std::size_t place_end = rest.find('\n', function_end + 1);
    const std::string_view where = rest.substr(function_end + 1, place_end - function_end - 1);
    chain.push_back(
        {std::string(rest.substr(0, function_end)), std::string(where.substr(0, where.find(':')))});
    if (place_end == std::string_view::npos) break;
    rest.remove_prefix(place_end + 1);
  }
  return chain;
}

std::vector<SourcePlace> locate_in_probe(const std::string& address) {
  return locate(RUNTIME_PROBE_PATH, address);
}

constexpr std::string_view kProbeSource = "/tests/plain/runtime_probe.cpp";

// addr2line names an inlined function by its bare name, an outlined one in full.
bool names(const std::string& full, std::string_view function) {
  const std::string call = std::string(function) + "(";
  return full == function || full.starts_with(call) || full.find("::" + call) != std::string::npos;
}

// True when some function of the chain, inlined or not, is `function` in `source`.
bool in_function(const std::vector<SourcePlace>& chain, std::string_view function,
                 std::string_view source = kProbeSource) {
  for (const SourcePlace& place : chain) {
    if (place.file.ends_with(source) && names(place.function, function)) return true;
  }
  return false;
}

bool reaches_probe_source(const std::vector<SourcePlace>& chain) {
  for (const SourcePlace& place : chain) {
    if (place.file.ends_with(kProbeSource)) return true;
  }
  return false;
}

std::string describe(const std::vector<SourcePlace>& chain) {
  std::string text;
  for (const SourcePlace& place : chain) text += place.function + " in " + place.file + "; ";
  return text;
}

// Whether the addresses can be turned back into source places.
bool have_debug_info() {
  return PROBE_HAS_DEBUG_INFO;
}

// The first address in the probe's own code is in `function` (and is the report's first
// address when `first`), and the last caller is main unless the list was cut short.
void expect_meaningful_addresses(const Report& report, std::string_view function,
                                 bool first = true) {
  if (!have_debug_info()) return;
  std::size_t i = 0;
  while (i < report.addresses.size() && !reaches_probe_source(locate_in_probe(report.addresses[i])))
    ++i;
  ASSERT_LT(i, report.addresses.size()) << "no address in the probe's source";
  if (first) {
    EXPECT_EQ(i, 0u) << describe(locate_in_probe(report.addresses[0]));
  }
  const auto found = locate_in_probe(report.addresses[i]);
  EXPECT_TRUE(in_function(found, function)) << describe(found);
  // A list cut at its limit ends before main.
  if (caller_lines(report) == kMostCallersToNoTerminal) return;
  const auto outermost = locate_in_probe(report.addresses.back());
  ASSERT_FALSE(outermost.empty());
  EXPECT_TRUE(in_function({outermost.back()}, "main")) << describe(outermost);
}

struct IoErrorCase {
  int code;
  int status;
};

void PrintTo(const IoErrorCase& c, std::ostream* out) {
  *out << "error " << c.code;
}

class IoError : public testing::TestWithParam<IoErrorCase> {};

TEST_P(IoError, ReportsTheNumberWhereTheCheckWasMadeAndExitsWithIt) {
  const IoErrorCase& c = GetParam();
  const Finished run = run_probe({"io-error", std::to_string(c.code)});
  EXPECT_EQ(describe_status(run.status), exit_status(c.status));
  Report report;
  ASSERT_TRUE(parse_report(run.out, report)) << run.out;
  EXPECT_EQ(report.code, c.code);
  // The checking function, then run and main.
  EXPECT_EQ(caller_lines(report), 2u) << run.out;
  expect_meaningful_addresses(report, "io_error");
}

INSTANTIATE_TEST_SUITE_P(Report, IoError,
                         testing::Values(IoErrorCase{1, 1}, IoErrorCase{106, 106},
                                         IoErrorCase{255, 255}, IoErrorCase{256, 255},
                                         IoErrorCase{300, 255}));

struct FaultCase {
  const char* action;
  int code;
  const char* function;
  // False where the failure is found in library code compiled into the probe, which
  // comes before the probe's own function.
  bool found_in_function;
  rlim_t address_space = RLIM_INFINITY;
};

void PrintTo(const FaultCase& c, std::ostream* out) {
  *out << c.action;
}

constexpr rlim_t k256MiB = rlim_t{256} << 20;

const FaultCase kFaultCases[] = {
    {"segv", 216, "segv", true},
    {"segv-in-library", 216, "segv_in_library", true},
    {"fpe", 207, "fpe", true},
    {"bus", 214, "bus", true},
    {"ill", 216, "ill", true},
    {"oom", 203, "oom", false, k256MiB},
    {"stack-overflow", 216, "overflow", true},
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, BecomesARuntimeErrorReportedAtTheFailingCode) {
  const FaultCase& c = GetParam();
  if (c.code == 203 && kNoOutOfMemory) GTEST_SKIP() << kNoOutOfMemory;
  const Finished run = run_probe({c.action}, c.address_space);
  EXPECT_EQ(describe_status(run.status), exit_status(c.code));
  Report report;
  ASSERT_TRUE(parse_report(run.out, report)) << run.out;
  EXPECT_EQ(report.code, c.code);
  expect_meaningful_addresses(report, c.function, c.found_in_function);
}

INSTANTIATE_TEST_SUITE_P(Report, Fault, testing::ValuesIn(kFaultCases), [](const auto& info) {
  std::string name = info.param.action;
  std::erase(name, '-');
  return name;
});

// Memory runs out inside the C++ runtime's operator new. Where that runtime is linked into
// the program, its code lies beside the program's; the report still leaves it out. (Library
// templates instantiated in the program's own objects are its code, and may be listed.)
TEST(Report, OutOfMemoryListsNoFrameOfTheRuntimesOperatorNew) {
  if (kNoOutOfMemory) GTEST_SKIP() << kNoOutOfMemory;
  const Finished run = run_probe({"oom"}, k256MiB);
  Report report;
  ASSERT_TRUE(parse_report(run.out, report)) << run.out;
  for (const std::string& address : report.addresses) {
    const auto chain = locate_in_probe(address);
    ASSERT_FALSE(chain.empty()) << address;
    EXPECT_FALSE(chain.back().function.starts_with("operator new")) << address;
  }
}

TEST(Report, HeldOutputGoesOutBeforeTheReport) {
  const Finished run = run_probe({"write-then-error"});
  EXPECT_EQ(describe_status(run.status), exit_status(106));
  constexpr std::string_view kHeld = "held line\n";
  ASSERT_TRUE(run.out.starts_with(kHeld)) << run.out;
  Report report;
  ASSERT_TRUE(parse_report(std::string_view(run.out).substr(kHeld.size()), report)) << run.out;
  EXPECT_EQ(report.code, 106);
}

// The probe nests `depth` calls between run and the failing check: depth + 3 callers.
struct DepthCase {
  int depth;
  std::size_t caller_lines;
};

void PrintTo(const DepthCase& c, std::ostream* out) {
  *out << "depth " << c.depth;
}

class CallersToNoTerminal : public testing::TestWithParam<DepthCase> {};

TEST_P(CallersToNoTerminal, AreListedUpTo257) {
  const DepthCase& c = GetParam();
  const Finished run = run_probe({"deep", std::to_string(c.depth)});
  EXPECT_EQ(describe_status(run.status), exit_status(106));
  Report report;
  ASSERT_TRUE(parse_report(run.out, report)) << run.out;
  EXPECT_EQ(caller_lines(report), c.caller_lines);
}

INSTANTIATE_TEST_SUITE_P(Report, CallersToNoTerminal,
                         testing::Values(DepthCase{0, 3}, DepthCase{253, 256}, DepthCase{254, 257},
                                         DepthCase{255, 257}, DepthCase{400, 257}));

class CallersToTerminal : public testing::TestWithParam<DepthCase> {};

TEST_P(CallersToTerminal, AreListedUpTo9AfterTheSettingsAreBack) {
  const DepthCase& c = GetParam();
  const Finished run = run_on_terminal({RUNTIME_PROBE_PATH, "deep", std::to_string(c.depth)});
  EXPECT_EQ(describe_status(run.status), exit_status(106));
  const std::size_t start = run.out.find("Runtime error ");
  ASSERT_NE(start, std::string::npos) << run.out;
  std::string text = run.out.substr(start);
  // Output post-processing is on again (each LF arrives as CR LF): the report came after
  // the terminal settings were put back.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    ASSERT_FALSE(text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) << "bare LF at " << i;
    plain.push_back(text[i]);
  }
  Report report;
  ASSERT_TRUE(parse_report(plain, report)) << plain;
  EXPECT_EQ(caller_lines(report), c.caller_lines);
}

INSTANTIATE_TEST_SUITE_P(Report, CallersToTerminal,
                         testing::Values(DepthCase{5, 8}, DepthCase{6, 9}, DepthCase{7, 9},
                                         DepthCase{100, 9}));

// The exit chain runs in reverse order of registration, before the report when there is
// one, and the console, registered first, sends their output last.
TEST(Report, FinalisersRunNewestFirstBeforeTheReport) {
  const std::string order = "registered second\nregistered first\n";
  const Finished normal = run_with_file({{RUNTIME_PROBE_PATH, "finalisers", "0"}, ""});
  EXPECT_EQ(describe_status(normal.status), exit_status(0));
  EXPECT_EQ(normal.out, order);
  const Finished failed = run_with_file({{RUNTIME_PROBE_PATH, "finalisers", "106"}, ""});
  EXPECT_EQ(describe_status(failed.status), exit_status(106));
  EXPECT_EQ(failed.out.substr(0, order.size() + 18), order + "Runtime error 106 ");
}

TEST(Report, HeldOutputGoesOutOnceBeforeAFaultReport) {
  const Finished run = run_with_file({{RUNTIME_PROBE_PATH, "write-then-segv"}, ""});
  EXPECT_EQ(describe_status(run.status), exit_status(216));
  EXPECT_EQ(run.out.rfind("held line\nRuntime error 216 at $", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("held line", 1), std::string::npos) << run.out;
}

// termdemo itself: a line too long for memory ends it with error 203 after one menu.
TEST(Report, EnormousInputLineRunsTermdemoOutOfMemory) {
  if (kNoOutOfMemory) GTEST_SKIP() << kNoOutOfMemory;
  constexpr rlim_t kLimit = rlim_t{48} << 20;
  const Finished run = run_with_file(
      {{TERMDEMO_PATH}, std::string(kLimit + (rlim_t{16} << 20), '1'), OutputTo::kPipe, kLimit});
  EXPECT_EQ(describe_status(run.status), exit_status(203));
  const std::size_t start = run.out.find("Runtime error ");
  ASSERT_NE(start, std::string::npos) << run.out;
  // The menu, drawn once before the read, is all that comes before the report.
  EXPECT_EQ(run.out.substr(0, start), menu());
  Report report;
  ASSERT_TRUE(parse_report(std::string_view(run.out).substr(start), report)) << run.out;
  EXPECT_EQ(report.code, 203);
  if (!have_debug_info()) return;
  bool in_menu = false;
  for (const std::string& address : report.addresses) {
    in_menu = in_menu || in_function(locate(TERMDEMO_PATH, address), "MainMenu", "/app/menu.cpp");
  }
  EXPECT_TRUE(in_menu) << "no reported address in MainMenu";
  const auto outermost = locate(TERMDEMO_PATH, report.addresses.back());
  ASSERT_FALSE(outermost.empty());
  EXPECT_TRUE(in_function({outermost.back()}, "main", "/app/main.cpp")) << describe(outermost);
}

}  // namespace
}  // namespace plaintest

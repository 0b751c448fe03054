// Every way out gives the terminal back exactly as it was, and drops nothing typed: keys
// the program has not read are still there, in order, for whatever reads the terminal next.
#include <signal.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::start_option;
using termdemo::wait_for_menu;
using testsupport::killed_by_signal;

// Typed in the same write as what ends the program: far more than the reads it still
// makes can take (256 bytes each), so most of it must outlive the program.
const std::string kTypedAfter = [] {
  std::string keys;
  for (int i = 0; i < 1500; ++i) keys += static_cast<char>('a' + i % 26);
  return keys;
}();

struct ExitCase {
  const char* name;
  std::vector<std::string> command;
  // The lines of standard input; standard input is the terminal when empty.
  std::string input_file;
  // The terminal's answer to the cursor question waits for `end`.
  bool holds_answer = false;
  // Brings the program to its end, typing kTypedAfter on the way.
  std::function<void(PtySession&)> end;
  std::string status;
  // How much of kTypedAfter the program may still read before it ends.
  std::size_t may_take = 0;
};

void PrintTo(const ExitCase& c, std::ostream* out) {
  *out << c.name;
}

// Two reads: the one that takes the ending, and one more if that came split.
constexpr std::size_t kTwoReads = 512;

std::function<void(PtySession&)> at_menu_type(std::string keys) {
  return [keys](PtySession& pty) {
    ASSERT_TRUE(wait_for_menu(pty));
    pty.send(keys + kTypedAfter);
  };
}

std::function<void(PtySession&)> answer_then_typing() {
  return [](PtySession& pty) {
    ASSERT_TRUE(pty.wait_for("the cursor question", [&] { return pty.answer_held(); }));
    pty.send(pty.take_answers() + kTypedAfter);
  };
}

// Stopped, so that nothing reads, the keys are typed and the signal sent; it acts as soon
// as the program goes on, before any read.
std::function<void(PtySession&)> typing_then_signal(int signal) {
  return [signal](PtySession& pty) {
    ASSERT_TRUE(wait_for_menu(pty));
    pty.kill(SIGSTOP);
    ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
    pty.send(kTypedAfter);
    // In the input queue, not still on its way there, before the program can go on.
    ASSERT_TRUE(
        pty.wait_for("the keys queued", [&] { return pty.unread_input() >= kTypedAfter.size(); }));
    pty.kill(signal);
    pty.kill(SIGCONT);
  };
}

// A signal from outside while keys wait: it ends the program by that signal.
ExitCase ended_by(const char* name, int signal) {
  return {name, {TERMDEMO_PATH}, "", false, typing_then_signal(signal), killed_by_signal(signal),
          0};
}

const ExitCase kCases[] = {
    {"LineZero", {TERMDEMO_PATH}, "", false, at_menu_type("0\r"), "exit status 0", kTwoReads},
    {"Error106FromOption8",
     {TERMDEMO_PATH},
     "",
     false,
     [](PtySession& pty) {
       ASSERT_TRUE(start_option(pty, "8", "Please enter three numbers:"));
       pty.send("x\r" + kTypedAfter);
     },
     "exit status 106",
     kTwoReads},
    // Lines from a file, the menu on the terminal: the file ends without a "0".
    {"EndOfInput", {TERMDEMO_PATH}, "x\n", true, answer_then_typing(), "exit status 0", kTwoReads},
    {"ProcessorFault",
     {RUNTIME_PROBE_PATH, "segv"},
     "",
     true,
     answer_then_typing(),
     "exit status 216",
     kTwoReads},
    ended_by("SIGINT", SIGINT),
    ended_by("SIGQUIT", SIGQUIT),
    ended_by("SIGTERM", SIGTERM),
    ended_by("SIGHUP", SIGHUP),
    ended_by("SIGUSR1", SIGUSR1),
    ended_by("SIGABRT", SIGABRT),
    ended_by("SIGPIPE", SIGPIPE),
    ended_by("SIGRTMIN", SIGRTMIN),
};

class ExitPath : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitPath, GivesTheTerminalBackAsItWasWithTheUnreadKeys) {
  const ExitCase& c = GetParam();
  TempFile input(c.input_file);
  PtyOptions options;
  if (!c.input_file.empty()) options.stdin_path = input.path();
  options.hold_answers = c.holds_answer;
  PtySession pty(c.command, options);
  ASSERT_NO_FATAL_FAILURE(c.end(pty));
  expect_exit(pty, c.status);
  EXPECT_TRUE(settings_as_before(pty));
  // Settings changed with a flush of the input queue would leave nothing here.
  const std::string left = pty.read_left_over();
  EXPECT_GE(left.size(), kTypedAfter.size() - c.may_take);
  EXPECT_TRUE(kTypedAfter.ends_with(left))
      << left.size() << " bytes left, not the end of what was typed: " << escaped(left);
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, ExitPath, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

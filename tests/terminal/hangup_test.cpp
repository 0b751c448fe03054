// The terminal going away at any wait ends the program promptly, and neither the wait nor
// the ending spins: read returning 0 or failing, and poll reporting a hang-up, are the end.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "console/terminal.hpp"
#include "pty_harness.hpp"
#include "support/pty.hpp"

namespace termtest {
namespace {

using termdemo::start_option;
using termdemo::wait_for_menu;

using Reach = std::function<testing::AssertionResult(PtySession&)>;
using Shown = std::function<bool(const PtySession&)>;

struct WaitPoint {
  const char* name;
  Reach reach;
};

void PrintTo(const WaitPoint& w, std::ostream* out) {
  *out << w.name;
}

Shown output_has(std::string text) {
  return [=](const PtySession& pty) { return pty.output().find(text) != std::string::npos; };
}

Shown row_is(int row, std::string text) {
  return [=](const PtySession& pty) {
    return pty.row_text(row) == text &&
           pty.cursor() == Position{static_cast<int>(text.size()) + 1, row};
  };
}

// Types `keys` once `first` is reached, then waits until `done`.
Reach then(Reach first, std::string keys, Shown done) {
  return [=](PtySession& pty) -> testing::AssertionResult {
    auto reached = first(pty);
    if (!reached) return reached;
    pty.send(keys);
    return pty.wait_for("the effect of " + escaped(keys), [&] { return done(pty); });
  };
}

Reach option(std::string digit, std::string prompt) {
  return [=](PtySession& pty) { return start_option(pty, digit, prompt); };
}

const Reach kMenu = [](PtySession& pty) { return wait_for_menu(pty); };
const Reach kAverage = option("8", "Please enter three numbers:");
const Reach kWindow = then(kMenu, "7\r", output_has("Press any key"));

const WaitPoint kWaits[] = {
    {"MenuLine", kMenu},
    {"MenuLineHalfTyped", then(kMenu, "12", row_is(kPromptRow, "12"))},
    {"Option1Key", then(kMenu, "1\r", output_has("Oops, Line 2"))},
    {"Option7FirstKey", kWindow},
    {"Option7SecondKey", then(kWindow, "k", output_has("The window is cleared"))},
    {"Option8FirstNumber", kAverage},
    {"Option8SecondNumber", then(kAverage, "1\r", row_is(kFirstOutputRow + 2, ""))},
    {"Option8LastLine", then(kAverage, "1 2 3\r", output_has("Their average is"))},
    {"Option9ReadKey", option("9", "Press key")},
    {"Option9LastLine", then(option("9", "Press key"), "a", output_has("ReadKey: a"))},
};

enum class Side { kLeader, kUnderALeader, kLeaderIgnoringHangUp };

constexpr const char* kSideNames[] = {"Leader", "UnderALeader", "LeaderIgnoringHangUp"};

void PrintTo(Side side, std::ostream* out) {
  *out << kSideNames[static_cast<int>(side)];
}

class HangUp : public testing::TestWithParam<std::tuple<WaitPoint, Side>> {};

TEST_P(HangUp, EndsPromptlyWithoutSpinning) {
  const auto& [wait, side] = GetParam();
  PtyOptions options;
  options.session_leader = side != Side::kUnderALeader;
  options.ignore_hangup = side == Side::kLeaderIgnoringHangUp;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait.reach(pty));

  // A wait costs nothing: a spinning one would take every tick of this time.
  const auto idle_from = pty.cpu_ticks();
  pty.pump(milliseconds(200));
  const auto idle_to = pty.cpu_ticks();
  ASSERT_TRUE(idle_from && idle_to);
  EXPECT_LE(*idle_to - *idle_from, 2) << "clock ticks used while waiting 200 ms";
  RecordProperty("idle_ticks", static_cast<int>(*idle_to - *idle_from));

  const auto closed = std::chrono::steady_clock::now();
  pty.close_master();
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  const auto ended_after =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - closed).count();
  if (side == Side::kLeader) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << describe_status(status);
  } else {
    // No signal, or one ignored: the failing reads are the end of input.
    EXPECT_EQ(describe_status(status), "exit status 0");
  }
  ASSERT_TRUE(pty.cpu_seconds());
  RecordProperty("cpu_ms", static_cast<int>(*pty.cpu_seconds() * 1000));
  RecordProperty("ended_after_ms", static_cast<int>(ended_after * 1000));
  // The whole run takes a few milliseconds of CPU; spinning until the end of the wait
  // above would take seconds.
  EXPECT_LT(*pty.cpu_seconds(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(AtEveryWait, HangUp,
                         testing::Combine(testing::ValuesIn(kWaits),
                                          testing::Values(Side::kLeader, Side::kUnderALeader,
                                                          Side::kLeaderIgnoringHangUp)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  kSideNames[static_cast<int>(std::get<1>(info.param))];
                         });

// The key source itself on descriptors whose other side is gone, each way poll and read
// can say so: every key read ends at once, the first time and every time after.
struct GoneCase {
  const char* name;
  // A descriptor to read keys from, and what keeps it open meanwhile.
  std::function<int(std::vector<int>& open)> make;
};

void PrintTo(const GoneCase& c, std::ostream* out) {
  *out << c.name;
}

int pipe_without_writer(std::vector<int>& open, int flags) {
  int ends[2];
  if (pipe2(ends, flags) != 0) return -1;
  close(ends[1]);
  open.push_back(ends[0]);
  return ends[0];
}

const GoneCase kGone[] = {
    // poll gives POLLNVAL, read EBADF.
    {"ClosedDescriptor",
     [](std::vector<int>&) {
       const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
       close(fd);
       return fd;
     }},
    // POLLHUP, then read returns 0.
    {"PipeWithoutWriter", [](std::vector<int>& open) { return pipe_without_writer(open, 0); }},
    {"NonBlockingPipeWithoutWriter",
     [](std::vector<int>& open) { return pipe_without_writer(open, O_NONBLOCK); }},
    // POLLHUP, then read fails with EIO.
    {"TerminalHungUp",
     [](std::vector<int>& open) {
       const auto pty = testsupport::open_pty();
       if (!pty) return -1;
       close(pty->master);
       open.push_back(pty->slave);
       return pty->slave;
     }},
};

class GoneInput : public testing::TestWithParam<GoneCase> {};

TEST_P(GoneInput, EveryKeyReadEndsAtOnce) {
  std::vector<int> open;
  const int fd = GetParam().make(open);
  ASSERT_NE(fd, -1) << std::strerror(errno);
  con::TerminalInput input(fd);
  con::Keyboard keyboard(input);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(keyboard.next_key()) << "read " << i;
  getrusage(RUSAGE_SELF, &after);
  EXPECT_TRUE(keyboard.at_end());
  const auto micros = [](const rusage& u) {
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1'000'000L + u.ru_utime.tv_usec +
           u.ru_stime.tv_usec;
  };
  EXPECT_LT(micros(after) - micros(before), 100'000L) << "microseconds of CPU";
  for (const int f : open) close(f);
}

INSTANTIATE_TEST_SUITE_P(AtItsEnd, GoneInput, testing::ValuesIn(kGone),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

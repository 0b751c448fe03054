// A program using the library gets the terminal back however it ends, and however it
// started: the settings exactly as before, the text it held shown once where it was sent,
// the cursor visible even where it was hidden, and, when it asked, the terminal's default
// colours without a move of the cursor.
#include <signal.h>

#include <string>
#include <tuple>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using testsupport::exit_status;
using testsupport::killed_by_signal;

constexpr std::string_view kHeld = "held output";
// Where library_program leaves it, in TextColor(14) on TextBackground(1).
constexpr Position kHeldAt{3, 5};
constexpr std::uint8_t kHeldAttr = 14 | 1 << 4;

struct Ending {
  const char* name;
  const char* setup;
  const char* end;
  std::string status;
  // Output held when the program ends by a signal is not sent.
  bool held_shown = true;
  // Nothing comes after the held text (no report, no message), so the cursor ends there.
  bool cursor_after_text = true;
};

void PrintTo(const Ending& e, std::ostream* out) {
  *out << e.name;
}

const Ending kEndings[] = {
    {"Return0", "start", "return", exit_status(0)},
    {"Exit3", "start", "exit", exit_status(3)},
    {"Halt0", "start", "halt", exit_status(0)},
    {"EscapingException", "start", "throw", killed_by_signal(SIGABRT), true, false},
    {"RuntimeError", "start", "run-error", exit_status(204), true, false},
    {"Fault", "start", "fault", exit_status(216), true, false},
    {"SigtermAfterFlush", "start", "flush-then-sigterm", killed_by_signal(SIGTERM), true, true},
    {"SigtermWithTextHeld", "start", "sigterm", killed_by_signal(SIGTERM), false, false},
    // The exit under way leaves the rest to the one called inside it.
    {"HaltInAFinaliserOfAReturn", "start", "halt-in-finaliser", exit_status(5)},
    {"StartTwice", "start-twice", "halt", exit_status(0)},
    {"StartWithoutInitThenReturn", "start-without-init", "return", exit_status(0)},
    {"StartWithoutInitThenSigterm", "start-without-init", "sigterm", killed_by_signal(SIGTERM),
     false, false},
    {"StartWithoutInitThenFault", "start-without-init", "fault", exit_status(216), true, false},
    {"OperationsBeforeStart", "operations-first", "return", exit_status(0)},
};

constexpr std::string_view kHide = "\x1b[?25l";

// What the program asks for besides: nothing, the default colours at the end, or the
// cursor hidden before the text.
enum class Asked { kNothing, kDefaultColours, kCursorHidden };

// One ending, with each of the program's requests.
class LibraryEnd : public testing::TestWithParam<std::tuple<Ending, Asked>> {};

TEST_P(LibraryEnd, GivesTheTerminalBackWithTheHeldTextOnce) {
  const auto& [e, asked] = GetParam();
  const bool default_colours = asked == Asked::kDefaultColours;
  std::vector<std::string> command = {LIBRARY_PROGRAM_PATH, e.setup, e.end};
  if (default_colours) command.emplace_back("colours");
  if (asked == Asked::kCursorHidden) command.emplace_back("hidden");
  PtySession pty(command);
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), e.status) << pty.screen_dump();
  EXPECT_TRUE(settings_as_before(pty));
  // The hide reached the terminal before the end, and the end undid it.
  EXPECT_EQ(count_of(pty.output(), kHide), asked == Asked::kCursorHidden ? 1u : 0u)
      << escaped(pty.output());
  EXPECT_TRUE(pty.cursor_visible()) << escaped(pty.output());

  EXPECT_EQ(count_of(pty.output(), kHeld), e.held_shown ? 1u : 0u) << escaped(pty.output());
  if (e.held_shown) {
    for (std::size_t i = 0; i < kHeld.size(); ++i) {
      const int col = kHeldAt.col + static_cast<int>(i);
      const auto shown = same(pty.cell(col, kHeldAt.row), shown_as(kHeld[i], kHeldAttr));
      if (!shown) {
        ADD_FAILURE() << "column " << col << ": " << shown.message() << "\n" << pty.screen_dump();
        break;
      }
    }
  }
  const Position after_text{kHeldAt.col + static_cast<int>(kHeld.size()), kHeldAt.row};
  if (e.cursor_after_text) {
    EXPECT_EQ(pty.cursor(), after_text) << pty.screen_dump();
  }

  // What the next program writes shows in the colours the terminal was left in.
  const Position next = pty.cursor();
  pty.write_from_elsewhere("Z");
  const std::uint8_t left_in = default_colours || !e.held_shown ? 7 : kHeldAttr;
  EXPECT_TRUE(same(pty.cell(next.col, next.row), shown_as('Z', left_in))) << escaped(pty.output());
}

std::string name_of(const testing::TestParamInfo<std::tuple<Ending, Asked>>& info) {
  constexpr const char* kSuffix[] = {"", "_DefaultColours", "_CursorHidden"};
  return std::string(std::get<0>(info.param).name) +
         kSuffix[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EveryWay, LibraryEnd,
                         testing::Combine(testing::ValuesIn(kEndings),
                                          testing::Values(Asked::kNothing, Asked::kDefaultColours,
                                                          Asked::kCursorHidden)),
                         name_of);

// Stopped from outside, the program leaves the cursor visible to the shell, and hides it
// again once continued; a resize meanwhile keeps it hidden.
TEST(LibraryCursor, ShownWhileStoppedHiddenAgainOnContinuing) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({LIBRARY_PROGRAM_PATH, "start", "key-then-return", "hidden"}, options);
  ASSERT_TRUE(pty.wait_for("the text, the cursor hidden", [&] {
    return count_of(pty.output(), kHeld) == 1 && !pty.cursor_visible();
  }));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop, the cursor shown",
                           [&] { return pty.process_state() == 'T' && pty.cursor_visible(); }));
  EXPECT_TRUE(settings_as_before(pty));
  const std::size_t before_continue = pty.bytes_received();
  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("raw mode, the cursor hidden again",
                           [&] { return is_raw(pty.settings_now()) && !pty.cursor_visible(); }));
  EXPECT_EQ(count_of(pty.output_since(before_continue), kHide), 1u);
  pty.resize(70, 20);
  pty.pump(milliseconds(100));
  EXPECT_FALSE(pty.cursor_visible());
  pty.send("k");
  expect_exit(pty, "exit status 0");
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_TRUE(settings_as_before(pty));
}

}  // namespace
}  // namespace termtest

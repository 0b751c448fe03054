// Signals from outside end the program by that signal, with the terminal settings put back;
// a stop from outside gives the terminal back while stopped, and on continuing the program
// takes it again and draws the screen it showed.
#include <signal.h>
#include <string.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::wait_for_menu;

enum class Waiting { AtTheMenu, InReadKey };

testing::AssertionResult reach(PtySession& pty, Waiting where) {
  auto menu = wait_for_menu(pty);
  if (!menu || where == Waiting::AtTheMenu) return menu;
  pty.send("9\r");
  return pty.wait_for("Press key", [&] { return pty.row_text(kFirstOutputRow) == "Press key"; });
}

// Every signal whose default action ends the process, found from the other side: all the
// signals but those whose default is to stop, continue or nothing, SIGKILL, and the
// processor faults, which end the program with a runtime error instead.
std::vector<int> fatal_signals() {
  constexpr int kNotEnding[] = {SIGKILL, SIGSTOP,  SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD,
                                SIGURG,  SIGWINCH, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL};
  std::vector<int> signals;
  for (int sig = 1; sig <= SIGRTMAX; ++sig) {
    // Between the classic signals and SIGRTMIN: the C library's own, never delivered.
    if (sig >= 32 && sig < SIGRTMIN) continue;
    if (std::find(std::begin(kNotEnding), std::end(kNotEnding), sig) == std::end(kNotEnding)) {
      signals.push_back(sig);
    }
  }
  return signals;
}

std::string signal_name(int sig) {
  if (sig < SIGRTMIN) return sigabbrev_np(sig);
  if (sig == SIGRTMIN) return "RTMIN";
  return "RTMINplus" + std::to_string(sig - SIGRTMIN);
}

class Signal : public testing::TestWithParam<std::tuple<int, Waiting>> {};

TEST_P(Signal, PutsTheSettingsBackAndEndsByTheSignal) {
  auto [sig, where] = GetParam();
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(reach(pty, where));
  // Raw mode differs from the settings before, so a missing restore shows.
  ASSERT_TRUE(is_raw(pty.settings_now()));
  ASSERT_FALSE(is_raw(pty.settings_before()));
  pty.kill(sig);
  expect_exit(pty, testsupport::killed_by_signal(sig));
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(FromOutside, Signal,
                         testing::Combine(testing::ValuesIn(fatal_signals()),
                                          testing::Values(Waiting::AtTheMenu, Waiting::InReadKey)),
                         [](const auto& info) {
                           return signal_name(std::get<0>(info.param)) +
                                  (std::get<1>(info.param) == Waiting::AtTheMenu ? "AtTheMenu"
                                                                                 : "InReadKey");
                         });

// What the parent ignored stays ignored: the program goes on as if nothing had come. In a
// process group of its own, where a stop would stop it.
class IgnoredSignal : public testing::TestWithParam<int> {};

TEST_P(IgnoredSignal, StaysIgnored) {
  const int sig = GetParam();
  PtyOptions options;
  options.session_leader = false;
  options.ignored_at_start = {sig};
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.kill(sig);
  pty.send("ab");
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "ab"; }));
  EXPECT_TRUE(is_raw(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  termdemo::expect_ends_with_0(pty);
}

INSTANTIATE_TEST_SUITE_P(FromOutside, IgnoredSignal,
                         testing::Values(SIGUSR1, SIGPIPE, SIGALRM, SIGTERM, SIGRTMIN, SIGRTMAX,
                                         SIGTTIN, SIGTTOU),
                         [](const auto& info) { return signal_name(info.param); });

// Only a default action is replaced: a handler set in the process before the runtime
// started (a profiling timer's SIGPROF) still gets its signal.
TEST(FromOutside, AHandlerSetBeforeTheRuntimeStaysInPlace) {
  PtySession pty({RUNTIME_PROBE_PATH, "handler-before-start"});
  expect_exit(pty, "exit status 0");
  EXPECT_NE(pty.output().find("own handler ran"), std::string::npos) << escaped(pty.output());
}

// The session leader gets the hang-up when the terminal goes away.
TEST(FromOutside, ClosingTheTerminalEndsTheLeaderByHangUp) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.close_master();
  expect_exit(pty, testsupport::killed_by_signal(SIGHUP));
}

// Under a leader no signal comes: the failing reads count as the end of input, which ends
// the program normally instead of spinning.
TEST(FromOutside, ClosingTheTerminalUnderALeaderEndsLikeTheEndOfInput) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.close_master();
  expect_exit(pty, "exit status 0");
}

TEST(FromOutside, StoppedAndContinuedItGoesOnInRawMode) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("running again", [&] { return pty.process_state() != 'T'; }));
  pty.pump(milliseconds(50));
  EXPECT_TRUE(is_raw(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("0\r");
  expect_exit(pty, "exit status 0");
  EXPECT_EQ(pty.row_text(kPromptRow), "0");
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()));
}

using termdemo::choose;
using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;

// What a shell shows while the program is stopped: its notice and prompt in colours it
// leaves set, after a clear, and a scrolling region some command left.
constexpr std::string_view kShellMeanwhile =
    "\x1b[1;33;41m\x1b[2J\x1b[H[1]+  Stopped      termdemo\n\x1b[0;44m$ ls\nnotes.txt\n$ "
    "\x1b[4;9r\x1b[20;60H\x1b[32mjunk";

using Reach = std::function<testing::AssertionResult(PtySession&)>;

struct StopCase {
  const char* name;
  // Brings the program to a wait with something in colour on the screen.
  Reach reach;
  // Typing goes on where it stopped, and the program ends with "0".
  std::function<void(PtySession&)> goes_on;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

testing::AssertionResult output_has(PtySession& pty, const std::string& text) {
  return pty.wait_for(text, [&] { return pty.output().find(text) != std::string::npos; });
}

// After `choice`, the next menu in the colours the routine left.
testing::AssertionResult menu_after(PtySession& pty, std::string_view choice) {
  auto menu = wait_for_menu(pty);
  if (!menu) return menu;
  choose(pty, choice);
  return wait_for_menu(pty, 2);
}

const StopCase kStopCases[] = {
    {"MenuEchoInLightBlue",
     [](PtySession& pty) -> testing::AssertionResult {
       auto menu = menu_after(pty, "5");
       if (!menu) return menu;
       pty.send("ab");
       return pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "ab"; });
     },
     [](PtySession& pty) {
       pty.send("c");
       ASSERT_TRUE(pty.wait_for("c after ab", [&] {
         return pty.row_text(kPromptRow) == "abc" && pty.cursor() == Position{4, kPromptRow};
       }));
       EXPECT_TRUE(same(pty.cell(3, kPromptRow), shown_as('c', 9)));
       pty.send("\r");
       ASSERT_TRUE(wait_for_menu(pty, 3));
       expect_ends_with_0(pty);
     }},
    {"WindowDemoInBoldWhite",
     [](PtySession& pty) {
       auto menu = menu_after(pty, "4");
       if (!menu) return menu;
       choose(pty, "7");
       return output_has(pty, "Press any key");
     },
     [](PtySession& pty) {
       pty.send("x");
       ASSERT_TRUE(output_has(pty, "The window is cleared"));
       pty.send("y");
       ASSERT_TRUE(output_has(pty, "Back in Full Screen"));
       ASSERT_TRUE(wait_for_menu(pty, 3));
       expect_ends_with_0(pty);
     }},
    {"ReadKey", [](PtySession& pty) { return termdemo::start_option(pty, "9", "Press key"); },
     [](PtySession& pty) {
       pty.send("k");
       ASSERT_TRUE(pty.wait_for("the key",
                                [&] { return pty.row_text(kFirstOutputRow + 1) == "ReadKey: k"; }));
       pty.send("\r");
       ASSERT_TRUE(wait_for_menu(pty, 2));
       expect_ends_with_0(pty);
     }},
};

// Each stop signal from outside: SIGTSTP, and the two the kernel sends a background job
// at the terminal, here sent to a program in the foreground.
class StopAndContinue : public testing::TestWithParam<std::tuple<StopCase, int>> {};

TEST_P(StopAndContinue, SettingsBackWhileStoppedThenTheSameScreenInRawMode) {
  const auto& [c, stop] = GetParam();
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(c.reach(pty));
  pty.pump(milliseconds(50));
  const auto shown = pty.replay(pty.bytes_received());

  pty.kill(stop);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()))
      << describe_settings(pty.settings_now());
  pty.write_from_elsewhere(kShellMeanwhile);
  ASSERT_FALSE(looks_alike(pty.screen(), *shown));

  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("raw mode and the screen of before", [&] {
    return is_raw(pty.settings_now()) && looks_alike(pty.screen(), *shown);
  })) << looks_alike(pty.screen(), *shown);
  ASSERT_NO_FATAL_FAILURE(c.goes_on(pty));
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()));
}

INSTANTIATE_TEST_SUITE_P(FromOutside, StopAndContinue,
                         testing::Combine(testing::ValuesIn(kStopCases),
                                          testing::Values(SIGTSTP, SIGTTIN, SIGTTOU)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "By" +
                                  signal_name(std::get<1>(info.param));
                         });

// Keys typed while stopped wait in the terminal's queue and come after those before.
TEST(FromOutside, KeysTypedWhileStoppedReachTheProgramOnContinuing) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send("9");
  ASSERT_TRUE(pty.wait_for("the 9", [&] { return pty.row_text(kPromptRow) == "9"; }));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  // The terminal's own settings are back, so its echo shows them meanwhile.
  pty.send("\rk");
  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("option 9 run with the key", [&] {
    return pty.row_text(kFirstOutputRow) == "Press key" &&
           pty.row_text(kFirstOutputRow + 1) == "ReadKey: k";
  }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

// A session leader's group is orphaned: the kernel drops the stop. The program, having
// given the terminal back for it, takes it again at once and goes on.
TEST(FromOutside, AStopTheKernelRefusesLeavesItRunningInRawMode) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  pty.send("ab");
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "ab"; }));
  const auto shown = pty.replay(pty.bytes_received());
  const std::size_t mark = pty.bytes_received();
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the redraw", [&] {
    return pty.output_since(mark).find("\x1b[2J") != std::string::npos &&
           looks_alike(pty.screen(), *shown);
  }));
  EXPECT_NE(pty.process_state(), 'T');
  EXPECT_TRUE(is_raw(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("c");
  ASSERT_TRUE(pty.wait_for("c after ab", [&] { return pty.row_text(kPromptRow) == "abc"; }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

// Continued in the background, the program leaves the terminal to the job in the
// foreground: it does not stop again, changes no setting and draws nothing. Reading the
// terminal there stops it, as any background job; the continue in the foreground brings
// raw mode, the screen and the keys.
TEST(FromOutside, ContinuedInTheBackgroundItLeavesTheTerminalAlone) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(menu_after(pty, "5"));
  pty.send("9");
  ASSERT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(kPromptRow) == "9"; }));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  ASSERT_TRUE(pty.move_to_background());
  const std::size_t mark = pty.bytes_received();
  pty.kill(SIGCONT);
  ASSERT_TRUE(
      pty.wait_for("running in the background", [&] { return pty.process_state() == 'S'; }));
  pty.pump(milliseconds(200));
  EXPECT_EQ(pty.process_state(), 'S');
  EXPECT_TRUE(same_settings(pty.settings_before(), pty.settings_now()))
      << describe_settings(pty.settings_now());
  EXPECT_EQ(pty.bytes_received(), mark) << escaped(pty.output_since(mark));

  // With the terminal's own settings a line is readable once it ends: "9" runs option 9,
  // which takes the "k" and an empty line; "zz" is typed at the next menu.
  pty.send("\rk\rzz");
  ASSERT_TRUE(pty.wait_for("the stop at the read", [&] { return pty.process_state() == 'T'; }));
  ASSERT_TRUE(pty.move_to_foreground());
  pty.kill(SIGCONT);
  // All of it is done before the program waits again, and the redraw shows where it is.
  ASSERT_TRUE(pty.wait_for("raw mode and the next menu with zz typed", [&] {
    return is_raw(pty.settings_now()) && menus_drawn(pty) == 3 &&
           pty.row_text(kPromptRow) == "zz" && pty.cursor() == Position{3, kPromptRow};
  }));
  EXPECT_TRUE(rows_are(pty.screen(), 1, termdemo::menu_lines()));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 4));
  expect_ends_with_0(pty);
}

// As a user runs it: from an interactive shell with job control, in a clean environment.
std::vector<std::string> interactive_shell() {
  return {"/usr/bin/env", "-i",        "TERM=dumb", "HOME=/nonexistent", "INPUTRC=/dev/null",
          "PS1=$ ",       "/bin/bash", "--norc",    "--noprofile",       "-i"};
}

// The fields of /proc/<pid>/stat after the name: the state, then the parent's pid.
std::optional<std::pair<char, pid_t>> state_and_parent(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 2));
  char state = '?';
  pid_t parent = 0;
  if (!(fields >> state >> parent)) return std::nullopt;
  return std::pair{state, parent};
}

pid_t child_of(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    const auto seen = state_and_parent(pid);
    if (seen && seen->second == parent) return pid;
  }
  return -1;
}

char state_of(pid_t pid) {
  const auto seen = state_and_parent(pid);
  return seen ? seen->first : '?';
}

// Stopped, put in the background, stopped again there by reading the terminal while the
// shell ran a command, and the input it saw then taken by the shell: brought back with
// fg, it has nothing to read, and still draws its screen at once.
TEST(FromOutside, BroughtBackByTheShellAfterAShellLineItRedrawsBeforeAnyKey) {
  PtySession pty(interactive_shell());
  ASSERT_TRUE(pty.wait_for("the shell's prompt", [&] { return pty.row_text(1) == "$"; }));
  // Appended, not joined with +: g++ 12 at -O3 warns falsely of overlapping copies there.
  std::string command = "'";
  command += TERMDEMO_PATH;
  command += "'\r";
  pty.send(command);
  ASSERT_TRUE(wait_for_menu(pty));
  const pid_t program = child_of(pty.pid());
  ASSERT_GT(program, 0);
  const auto shown = pty.replay(pty.bytes_received());

  ::kill(program, SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the shell's notice",
                           [&] { return pty.output().find("Stopped") != std::string::npos; }));
  // The shell holds on to the line typed meanwhile until the program has read at it.
  pty.send(
      "bg; until s=$(</proc/$!/stat) && s=${s##*) } && [ \"${s%% *}\" = T ]; do "
      "sleep 0.01; done\r");
  ASSERT_TRUE(pty.wait_for("running in the background", [&] { return state_of(program) == 'S'; }));
  pty.send("echo shell-$((6*7))\r");
  ASSERT_TRUE(pty.wait_for("stopped by its read", [&] { return state_of(program) == 'T'; }));
  ASSERT_TRUE(pty.wait_for("the shell line run",
                           [&] { return pty.output().find("shell-42") != std::string::npos; }));
  ASSERT_FALSE(looks_alike(pty.screen(), *shown));

  pty.send("fg\r");
  ASSERT_TRUE(pty.wait_for("raw mode and the screen of before", [&] {
    return is_raw(pty.settings_now()) && looks_alike(pty.screen(), *shown);
  })) << looks_alike(pty.screen(), *shown);
  pty.send("0\r");
  ASSERT_TRUE(pty.wait_for("the program's end", [&] {
    const char state = state_of(program);
    return state == 'Z' || state == '?';
  }));
  pty.send("exit\r");
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
}

}  // namespace
}  // namespace termtest

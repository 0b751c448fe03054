// A library program's keys without blocking (KeyPressed, ReadKeyFor), the end of input
// it can tell from a key, output it flushes itself, and the terminal's own signal keys
// when it asks for them (key_program.cpp).
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using testsupport::exit_status;
using testsupport::killed_by_signal;

// The program's row from its "ready" on: keys typed before it started are echoed before.
std::string shown(const PtySession& pty) {
  const std::string row = pty.row_text(1);
  const auto at = row.find("ready");
  return at == std::string::npos ? row : row.substr(at);
}

Outcome row_is(PtySession& pty, const std::string& text) {
  return pty.wait_for(text, [&] { return shown(pty) == text; });
}

// Raw mode but for the signal keys, which the terminal keeps.
bool raw_with_signal_keys(const termios& t) {
  termios without = t;
  without.c_lflag &= ~tcflag_t{ISIG};
  return is_raw(without) && (t.c_lflag & ISIG) != 0;
}

struct Typing {
  const char* name;
  const char* mode;
  std::string typed_before_start;
  // Each piece typed once the row shows what the one before it left.
  std::vector<std::pair<std::string, std::string>> steps;
};

void PrintTo(const Typing& t, std::ostream* out) {
  *out << t.name;
}

// A run of keys between two bars came out of one look: every key typed together is seen
// by the KeyPressed after the key before it, none twice, none left for later.
const Typing kTypings[] = {
    {"TypedBeforeStart", "pressed", "xq", {{"", "ready 120 113 |"}}},
    {"TypedTogether", "pressed", "", {{"xq", "ready 120 113 |"}}},
    {"SpecialKeyItsCodeIsWaiting",
     "pressed",
     "",
     {{"\x1b[A", "ready 0 72 |"}, {"q", "ready 0 72 | 113 |"}}},
    {"LoneEscape", "pressed", "", {{"\x1b", "ready 27 |"}, {"q", "ready 27 | 113 |"}}},
    {"TimedSpecialKeyThenQ", "timed", "", {{"\x1b[Bq", "ready 0 80 113"}}},
    {"ReadKeyGetsCtrlCWithoutTheOption",
     "echo",
     "",
     {{"\x03\x1c\x1a", "ready 3 28 26"}, {"q", "ready 3 28 26 113"}}},
};

class Typed : public testing::TestWithParam<Typing> {};

TEST_P(Typed, EveryKeyOnceThenSettingsBack) {
  const Typing& t = GetParam();
  PtyOptions options;
  options.typed_before_start = t.typed_before_start;
  std::vector<std::string> command = {KEY_PROGRAM_PATH, t.mode};
  if (std::string_view(t.mode) == "timed") command.emplace_back("60000");
  PtySession pty(command, options);
  if (t.typed_before_start.empty()) {
    ASSERT_TRUE(row_is(pty, "ready"));
  }
  for (const auto& [keys, row] : t.steps) {
    if (!keys.empty()) pty.send(keys);
    ASSERT_TRUE(row_is(pty, row)) << escaped(pty.output());
  }
  expect_exit(pty, exit_status(0));
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(KeysWithoutBlocking, Typed, testing::ValuesIn(kTypings),
                         [](const auto& info) { return std::string(info.param.name); });

// With standard input a file: its keys, then the end, which every way of reading tells
// from a key's 0 through input_ended().
TEST(KeysWithoutBlocking, TheEndOfAFileIsToldFromASpecialKeysZero) {
  const TempFile input("a\x1b[A");
  for (const char* mode : {"echo", "pressed", "timed"}) {
    PtyOptions options;
    options.stdin_path = input.path();
    PtySession pty({KEY_PROGRAM_PATH, mode, "60000"}, options);
    const std::string row =
        std::string("ready 97 0 72 end") + (mode == std::string("pressed") ? " |" : "");
    EXPECT_TRUE(row_is(pty, row)) << mode;
    expect_exit(pty, exit_status(0));
  }
}

// Each timeout that passes without a key shows at once (held output goes out before the
// wait), none comes before its time, and the waits cost next to nothing.
TEST(KeysWithoutBlocking, ReadKeyForGivesUpOnTimeWithoutSpinning) {
  constexpr auto kTimeout = milliseconds(100);
  constexpr int kTicks = 6;
  PtySession pty({KEY_PROGRAM_PATH, "timed", "100"});
  ASSERT_TRUE(row_is(pty, "ready t"));
  const auto first = std::chrono::steady_clock::now();
  const auto cpu_before = pty.cpu_ticks();
  std::string row = "ready t";
  for (int i = 1; i < kTicks; ++i) row += " t";
  ASSERT_TRUE(row_is(pty, row));
  const auto elapsed = std::chrono::steady_clock::now() - first;
  const auto cpu_after = pty.cpu_ticks();
  EXPECT_GE(elapsed, (kTicks - 1) * kTimeout * 9 / 10);
  ASSERT_TRUE(cpu_before && cpu_after);
  // A wait that spins would take about all of it.
  const double wall_ticks =
      std::chrono::duration<double>(elapsed).count() * static_cast<double>(::sysconf(_SC_CLK_TCK));
  EXPECT_LT(static_cast<double>(*cpu_after - *cpu_before), wall_ticks / 4);
  pty.send("q");
  expect_exit(pty, exit_status(0));
}

// Written and flushed, the text is on the terminal while the program waits elsewhere.
TEST(KeysWithoutBlocking, FlushedTextShowsBeforeAnyWait) {
  PtySession pty({KEY_PROGRAM_PATH, "flush"});
  ASSERT_TRUE(row_is(pty, "ready"));
  pty.kill(SIGTERM);
  expect_exit(pty, killed_by_signal(SIGTERM));
  EXPECT_TRUE(settings_as_before(pty));
}

// Standard input that never ends and never gives a key: a pipe nobody writes to.
class QuietPipe {
 public:
  QuietPipe()
      : path_(std::filesystem::temp_directory_path() / ("keys-" + std::to_string(::getpid()))) {
    std::filesystem::remove(path_);
    if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
    // Held open for writing, so the program's open neither waits nor finds the end.
    writer_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~QuietPipe() {
    ::close(writer_);
    std::filesystem::remove(path_);
  }
  QuietPipe(const QuietPipe&) = delete;
  QuietPipe& operator=(const QuietPipe&) = delete;
  std::string path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
  int writer_ = -1;
};

struct SignalKey {
  const char* name;
  std::string key;
  int signal;
};

void PrintTo(const SignalKey& k, std::ostream* out) {
  *out << k.name;
}

const SignalKey kSignalKeys[] = {{"CtrlC", "\x03", SIGINT}, {"CtrlBackslash", "\x1c", SIGQUIT}};

class SignalKeys : public testing::TestWithParam<std::tuple<SignalKey, bool>> {};

// The option on, the key ends the program by its signal with the settings back, also
// while it waits for a key from a pipe.
TEST_P(SignalKeys, EndTheProgramByTheirSignal) {
  const auto& [k, from_pipe] = GetParam();
  const QuietPipe pipe;
  PtyOptions options;
  if (from_pipe) options.stdin_path = pipe.path();
  PtySession pty({KEY_PROGRAM_PATH, "echo", "signal-keys"}, options);
  ASSERT_TRUE(row_is(pty, "ready"));
  EXPECT_TRUE(raw_with_signal_keys(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send(k.key);
  expect_exit(pty, killed_by_signal(k.signal));
  EXPECT_TRUE(settings_as_before(pty));
  EXPECT_EQ(shown(pty), "ready");
}

INSTANTIATE_TEST_SUITE_P(KeysWithoutBlocking, SignalKeys,
                         testing::Combine(testing::ValuesIn(kSignalKeys), testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_InputAPipe" : "_InputTheTerminal");
                         });

TEST(KeysWithoutBlocking, ASecondStartSwitchesTheSignalKeysOn) {
  PtySession pty({KEY_PROGRAM_PATH, "echo", "signal-keys-later"});
  ASSERT_TRUE(row_is(pty, "ready"));
  EXPECT_TRUE(raw_with_signal_keys(pty.settings_now())) << describe_settings(pty.settings_now());
  pty.send("\x03");
  expect_exit(pty, killed_by_signal(SIGINT));
  EXPECT_TRUE(settings_as_before(pty));
}

class CtrlZ : public testing::TestWithParam<const char*> {};

// Ctrl+Z stops it with the settings back; continued, raw mode and its screen come back,
// also while it waits a minute for a key.
TEST_P(CtrlZ, StopsThenContinuedItShowsItsScreenAgain) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({KEY_PROGRAM_PATH, GetParam(), "60000", "signal-keys"}, options);
  ASSERT_TRUE(row_is(pty, "ready"));
  pty.send("a");
  ASSERT_TRUE(row_is(pty, "ready 97"));
  const auto shown = pty.replay(pty.bytes_received());

  pty.send("\x1a");
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  EXPECT_TRUE(settings_as_before(pty));
  pty.write_from_elsewhere("\r\x1b[2J$ fg");
  ASSERT_FALSE(looks_alike(pty.screen(), *shown));

  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("raw mode and the screen of before", [&] {
    return raw_with_signal_keys(pty.settings_now()) && looks_alike(pty.screen(), *shown);
  })) << looks_alike(pty.screen(), *shown);
  pty.send("q");
  ASSERT_TRUE(row_is(pty, "ready 97 113"));
  expect_exit(pty, exit_status(0));
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(KeysWithoutBlocking, CtrlZ, testing::Values("echo", "timed"),
                         [](const auto& info) {
                           return std::string(info.param) == "echo" ? "InReadKey" : "InReadKeyFor";
                         });

}  // namespace
}  // namespace termtest

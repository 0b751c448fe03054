// The harness itself, driven by small shell commands, so a failing termdemo test is not
// the harness misreading the terminal.
#include <signal.h>
#include <sys/wait.h>

#include "pty_harness.hpp"

namespace termtest {
namespace {

PtySession shell(const std::string& script, PtyOptions options = {}) {
  return PtySession({"/bin/sh", "-c", script}, std::move(options));
}

TEST(Harness, AnswersTheCursorQuestionThroughTheMaster) {
  // The program reads its own answer back and prints it as od shows bytes.
  auto pty = shell(R"(stty raw -echo; printf '\033[2;3H\033[6n'; head -c 6 | od -An -c)");
  // The answer names row 2, column 3, where the script put the cursor: six bytes, just what head
  // takes. Without raw mode the terminal would hold them back until a line end. Od prints from
  // that same spot, so its text is searched for within row 2.
  ASSERT_TRUE(pty.wait_for("the answer printed", [&] {
    return pty.row_text(2).find("033   [   2   ;   3   R") != std::string::npos;
  }));
  expect_exit(pty, "exit status 0");
}

TEST(Harness, SilentTerminalNeverAnswers) {
  PtyOptions options;
  options.answer_queries = false;
  auto pty = shell(R"(stty raw -echo; printf '\033[6n'; head -c 1 | od -An -c)", options);
  pty.pump(milliseconds(300));
  // An answer would give head its one byte and let the script end, so a shell still running after
  // 300 ms has received none. The Q printed next confirms that the typed key was the first byte
  // read.
  EXPECT_TRUE(pty.running());
  pty.send("Q");
  ASSERT_TRUE(pty.wait_for("the typed key printed", [&] { return pty.row_text(1) == "   Q"; }));
}

TEST(Harness, ReportsCellAttributes) {
  auto pty = shell(R"(printf '\033[1;31;44mX\033[0;5mY\033[0;93;100mZ\033[0mW'; sleep 5)");
  ASSERT_TRUE(pty.wait_for("four cells", [&] { return pty.row_text(1) == "XYZW"; }));
  struct Row {
    int col;
    char32_t ch;
    int fg, bg;
    bool bold, blink;
  };
  // Bold stays a flag of its own, so X has foreground 1, not 9. The bright codes do add 8: 93
  // gives 3 + 8 = 11 and 100 gives 0 + 8 = 8. Each letter after X follows a reset, so nothing
  // carries over.
  const Row rows[] = {
      {1, U'X', 1, 4, true, false},
      {2, U'Y', kDefaultColour, kDefaultColour, false, true},
      {3, U'Z', 11, 8, false, false},
      {4, U'W', kDefaultColour, kDefaultColour, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.col);
    Cell c = pty.cell(r.col, 1);
    EXPECT_EQ(c.ch, r.ch);
    EXPECT_EQ(c.fg, r.fg);
    EXPECT_EQ(c.bg, r.bg);
    EXPECT_EQ(c.bold, r.bold);
    EXPECT_EQ(c.blink, r.blink);
  }
  EXPECT_EQ(pty.cursor(), (Position{5, 1}));
}

TEST(Harness, WindowSizeAsReported) {
  struct Case {
    bool zero;
    const char* shown;
  };
  // stty prints rows before columns.
  for (const Case& c : {Case{false, "25 80"}, Case{true, "0 0"}}) {
    PtyOptions options;
    options.report_zero_size = c.zero;
    auto pty = shell("stty size; sleep 5", options);
    EXPECT_TRUE(pty.wait_for(c.shown, [&] { return pty.row_text(1) == c.shown; }));
  }
}

TEST(Harness, StandardInputFromAFile) {
  TempFile file("from the file\n");
  PtyOptions options;
  options.stdin_path = file.path();
  auto pty = shell("test -t 0 || echo not a terminal; test -t 1 && cat", options);
  // cat runs only if standard output is a terminal, so the second row shows that the file replaced
  // standard input alone.
  ASSERT_TRUE(pty.wait_for("both lines", [&] {
    return pty.row_text(1) == "not a terminal" && pty.row_text(2) == "from the file";
  }));
}

TEST(Harness, SettingsAndEndingSeenFromOutside) {
  auto pty = shell("stty raw -echo; read x; exit 3");
  ASSERT_TRUE(pty.wait_for("raw mode", [&] { return is_raw(pty.settings_now()); }));
  EXPECT_FALSE(is_raw(pty.settings_before()));
  ASSERT_TRUE(pty.write_calls().has_value());
  // Raw mode does not turn the CR of Enter into a line feed, so the line end that read waits for
  // is sent as LF itself.
  pty.send("\n");
  expect_exit(pty, "exit status 3");
  EXPECT_FALSE(same_settings(pty.settings_before(), pty.settings_now()));
}

TEST(Harness, CountsWhatArrives) {
  auto pty = shell("printf abc; read x; printf defg; sleep 5");
  ASSERT_TRUE(pty.wait_for("abc", [&] { return pty.row_text(1) == "abc"; }));
  // The shell is blocked in read here, so nothing more arrives while the counts are checked.
  EXPECT_EQ(pty.bytes_received(), 3u);
  EXPECT_EQ(pty.chunks_received(), 1u);
  pty.send("\r");
  ASSERT_TRUE(pty.wait_for("defg", [&] { return pty.row_text(2) == "defg"; }));
  // The tty echoes the Enter as CR LF; then the four letters.
  EXPECT_EQ(pty.output_since(3), "\r\ndefg");
}

// Only the session leader gets the hang-up signal; a program under a leader sees the end
// of its input instead.
TEST(Harness, ClosingTheMasterHangsUpOnlyTheSessionLeader) {
  for (bool leader : {true, false}) {
    SCOPED_TRACE(leader ? "leader" : "under a leader");
    PtyOptions options;
    options.session_leader = leader;
    auto pty = shell("read x; exit 5", options);
    ASSERT_TRUE(pty.wait_for("the read", [&] { return pty.process_state() == 'S'; }));
    pty.close_master();
    int status = 0;
    ASSERT_TRUE(pty.wait_exit(&status));
    // The signal kills the shell before it reaches exit 5; without it, read fails at the end of
    // input and the script runs on to that command.
    if (leader) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << describe_status(status);
    } else {
      EXPECT_EQ(describe_status(status), "exit status 5");
    }
  }
}

TEST(Harness, StopsOnlyOutsideAnOrphanedGroup) {
  for (bool leader : {true, false}) {
    SCOPED_TRACE(leader ? "leader" : "under a leader");
    PtyOptions options;
    options.session_leader = leader;
    auto pty = shell("kill -TSTP $$; echo went on; sleep 5", options);
    ASSERT_TRUE(pty.wait_for("a stop or the echo", [&] {
      return pty.process_state() == 'T' || pty.row_text(1) == "went on";
    }));
    // A session leader's group is orphaned, so the system discards the stop and the script goes
    // straight on. Under a leader the shell does stop, and it takes the SIGCONT below to bring the
    // echo.
    EXPECT_EQ(pty.process_state() == 'T', !leader) << pty.screen_dump();
    pty.kill(SIGCONT);
    EXPECT_TRUE(pty.wait_for("the echo", [&] { return pty.row_text(1) == "went on"; }));
  }
}

}  // namespace
}  // namespace termtest

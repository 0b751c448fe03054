#pragma once
// Runs a program on a new pseudo-terminal and shows what it draws through libvterm, which
// also answers the program's questions to the terminal (the cursor position). No test
// framework: the tests reach it through pty_harness.hpp, the bench and the tools directly.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/escaped.hpp"
#include "support/outcome.hpp"
#include "support/status.hpp"
#include "vterm/vt_screen.hpp"

namespace termtest {

using std::chrono::milliseconds;

inline constexpr milliseconds kDefaultTimeout{10000};

using testsupport::describe_status;
using testsupport::escaped;
using testsupport::Outcome;
using vtcell::Cell;
using vtcell::kDefaultColour;
using vtcell::kRgbColour;
using vtcell::Position;
using vtcell::shown_as;
using vtcell::VtScreen;

struct PtyOptions {
  int cols = 80;
  int rows = 25;
  // Off: the terminal stays silent, as one that does not understand the question.
  bool answer_queries = true;
  // The program is told 0 by 0 while the emulated screen keeps cols by rows.
  bool report_zero_size = false;
  // Off: the program runs in a process group of its own under a parent that leads the
  // session, so a stop really stops it and closing the master does not signal it.
  bool session_leader = true;
  // Standard input from this file instead of the terminal; output stays on the terminal.
  std::string stdin_path;
  // Keys already typed when the program starts: they wait in the terminal's input queue.
  std::string typed_before_start;
  // libvterm's answers are kept for take_answers() instead of going back at once, so a
  // test decides when and with what around them the program gets them.
  bool hold_answers = false;
  // The program starts with the hang-up signal ignored, as under nohup.
  bool ignore_hangup = false;
  // And with these ignored, as a parent may leave them.
  std::vector<int> ignored_at_start;
};

inline PtyOptions sized(int cols, int rows) {
  PtyOptions options;
  options.cols = cols;
  options.rows = rows;
  return options;
}

class PtySession {
 public:
  // command[0] is the program's path, the rest its arguments.
  explicit PtySession(std::vector<std::string> command, PtyOptions options = {});
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Typed at the keyboard; returns once the master has taken every byte.
  void send(std::string_view bytes);
  // The terminal's window resized: the emulator, then the terminal's size, which sends
  // SIGWINCH to the foreground job. Output so far is taken at the old size first.
  void resize(int cols, int rows);
  // With hold_answers: what the terminal has said back since the last call.
  std::string take_answers();
  bool answer_held() const { return !held_answers_.empty(); }
  // Written to the terminal by some other program, such as a shell while this one is
  // stopped: it reaches the screen as that program's output would.
  void write_from_elsewhere(std::string_view bytes);
  // After the program has ended: the keys still waiting in the terminal's input queue, as
  // the next program to read it would get them.
  std::string read_left_over();
  // Bytes typed that the program has not read yet.
  std::size_t unread_input() const;
  // Processes the program's output for this long.
  void pump(milliseconds duration);
  Outcome wait_for(std::string_view what, const std::function<bool()>& done,
                   milliseconds timeout = kDefaultTimeout);

  const VtScreen& screen() const { return vt_; }
  std::string row_text(int row) const { return vt_.row_text(row); }
  Cell cell(int col, int row) const { return vt_.cell(col, row); }
  Position cursor() const { return vt_.cursor(); }
  bool cursor_visible() const { return vt_.cursor_visible(); }
  // The screen as the first `bytes` of the program's output left it: a state that later
  // output has already replaced.
  std::unique_ptr<VtScreen> replay(std::size_t bytes) const;
  int cols() const { return options_.cols; }
  int rows() const { return options_.rows; }
  std::string screen_dump() const;

  // Every byte the program wrote, and how many reads of the master delivered them.
  const std::string& output() const { return output_; }
  std::string output_since(std::size_t mark) const { return output_.substr(mark); }
  std::size_t bytes_received() const { return output_.size(); }
  std::size_t chunks_received() const { return chunks_; }
  // The program's write system calls so far (all descriptors), while it runs.
  std::optional<long> write_calls() const;

  pid_t pid() const { return pid_; }
  // As /proc shows it: 'R' running, 'S' sleeping, 'T' stopped, 'Z' ended, '?' gone.
  char process_state() const;
  std::chrono::steady_clock::time_point started() const { return started_; }
  bool running();
  void kill(int signal) const;
  // CPU time of the program so far in clock ticks, while it runs (from /proc).
  std::optional<long> cpu_ticks() const;
  // CPU time of the whole run in seconds, once it has ended.
  std::optional<double> cpu_seconds() const { return cpu_seconds_; }
  // Without session_leader: job control as a shell does it. The leader takes the
  // terminal's foreground for itself, leaving the program in the background, or gives it
  // back; each returns once the terminal shows the change.
  Outcome move_to_background();
  Outcome move_to_foreground();
  // Hangs the terminal up, as closing its window would.
  void close_master();
  // Pumps output until the program ends; on time-out the program is killed.
  Outcome wait_exit(int* status, milliseconds timeout = kDefaultTimeout);

  // Settings of the terminal before the program started, and now.
  const termios& settings_before() const { return before_; }
  termios settings_now() const;

 private:
  void flush_to_master();
  void read_available();
  void pump_once(milliseconds limit);
  bool reap();

  PtyOptions options_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;  // the program itself, or the session leader above it
  pid_t pid_ = -1;    // the program
  int report_ = -1;   // from the session leader: the program's pid, then its wait status
  std::optional<int> status_;
  std::optional<double> cpu_seconds_;
  std::string held_answers_;
  termios before_{};
  VtScreen vt_;
  std::string output_;
  std::size_t chunks_ = 0;
  std::string to_master_;
  std::chrono::steady_clock::time_point started_;
};

// A file holding `contents`, removed again at the end of the test.
class TempFile {
 public:
  explicit TempFile(std::string_view contents);
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Waits for the program's end and compares how it ended with `status`, as describe_status
// words it ("exit status 0"); a program that does not end is killed and fails the wait.
Outcome ends_as(PtySession& pty, std::string_view status, milliseconds timeout = kDefaultTimeout);

// Compares what a restore must put back: the flags and the control characters.
bool same_settings(const termios& a, const termios& b);
std::string describe_settings(const termios& t);
// The terminal's settings now are the ones it had before the program started.
Outcome settings_as_before(const PtySession& pty);
// No echo, no line editing, no signals, no flow control, no CR translation, no output
// processing, 8-bit characters, a read returning on the first byte.
bool is_raw(const termios& t);

std::size_t count_of(std::string_view haystack, std::string_view needle);

}  // namespace termtest

#pragma once
// Runs a program on a new pseudo-terminal and shows what it draws through libvterm, which
// also answers the program's questions to the terminal (the cursor position).
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menu_text.hpp"
#include "support/escaped.hpp"
#include "support/status.hpp"
#include "vt_cell.hpp"

struct VTerm;
struct VTermScreen;

namespace termtest {

using std::chrono::milliseconds;

inline constexpr milliseconds kDefaultTimeout{10000};

using vtcell::Cell;
using vtcell::kDefaultColour;
using vtcell::kRgbColour;
using vtcell::shown_as;

// Same character and rendition; the failure says how they differ.
testing::AssertionResult same(const Cell& got, const Cell& want);

// 1-based, column first.
struct Position {
  int col = 1;
  int row = 1;
  bool operator==(const Position&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Position& p);

// A terminal screen emulated by libvterm, fed the bytes a program wrote.
class VtScreen {
 public:
  // `answer` receives what the terminal says back, such as a cursor-position report.
  using Answer = std::function<void(const char* bytes, std::size_t len)>;
  VtScreen(int cols, int rows, Answer answer = {});
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  // As a terminal window resized: what the emulator keeps of its cells is its own affair.
  void resize(int cols, int rows);
  // Off: a terminal that takes bytes 128 to 159 as C1 controls and any other byte as one
  // character, instead of decoding UTF-8. Resets the terminal.
  void set_utf8(bool on);
  std::string row_text(int row) const;  // trailing blanks trimmed
  Cell cell(int col, int row) const;
  Position cursor() const;
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  std::string rows_dump() const;

 private:
  static void on_output(const char* bytes, std::size_t len, void* self);

  int cols_, rows_;
  Answer answer_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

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
  testing::AssertionResult wait_for(std::string_view what, const std::function<bool()>& done,
                                    milliseconds timeout = kDefaultTimeout);

  const VtScreen& screen() const { return vt_; }
  std::string row_text(int row) const { return vt_.row_text(row); }
  Cell cell(int col, int row) const { return vt_.cell(col, row); }
  Position cursor() const { return vt_.cursor(); }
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
  testing::AssertionResult move_to_background();
  testing::AssertionResult move_to_foreground();
  // Hangs the terminal up, as closing its window would.
  void close_master();
  // Pumps output until the program ends; on time-out the program is killed.
  testing::AssertionResult wait_exit(int* status, milliseconds timeout = kDefaultTimeout);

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

// Rows `from` onwards hold `rows`, blanks at their ends aside.
testing::AssertionResult rows_are(const VtScreen& screen, int from,
                                  const std::vector<std::string>& rows);

// The two screens look the same to the user: the same characters, the same background
// in every cell, the same colour, bold and blink where there is a character, the cursor
// in the same place. (A blank's foreground shows nothing, and terminals keep differing
// ones for erased and written blanks.)
testing::AssertionResult looks_alike(const VtScreen& got, const VtScreen& want);
// `got`, no larger than `want`, shows its top-left as looks_alike would see it, and the
// cursor where `want` has it or at the nearest cell `got` has.
testing::AssertionResult shows_top_left_of(const VtScreen& got, const VtScreen& want);
// `p`, or the nearest cell `screen` has.
Position nearest_cell(const VtScreen& screen, Position p);

// `bytes`, which begin with a redraw of the whole screen, reach no cell beyond `cols` by
// `rows`. Fed to a terminal of that size and to one of `big_cols` by `big_rows`, they
// leave the same cells and cursor in the small one's area and only blanks beyond it on
// the big one (in colour where an erase of the whole screen or a row move coloured whole
// rows): a byte past the last column wraps on the one and not on the other, a line feed
// on the last row scrolls the one and not the other, a move past the edge stops there on
// the one only.
testing::AssertionResult stays_within(std::string_view bytes, int cols, int rows, int big_cols,
                                      int big_rows);

// Compares what a restore must put back: the flags and the control characters.
bool same_settings(const termios& a, const termios& b);
std::string describe_settings(const termios& t);
// The terminal's settings now are the ones it had before the program started.
testing::AssertionResult settings_as_before(const PtySession& pty);
// No echo, no line editing, no signals, no flow control, no CR translation, no output
// processing, 8-bit characters, a read returning on the first byte.
bool is_raw(const termios& t);

using testsupport::describe_status;
using testsupport::escaped;
std::size_t count_of(std::string_view haystack, std::string_view needle);

// What termdemo draws.
namespace termdemo {

using expected::kMenu;

// What a redraw of the whole screen begins with: no scrolling region, plain colours, a clear.
inline constexpr std::string_view kRedraw = "\x1b[r\x1b[0m\x1b[2J";

// How many menu passes have reached the terminal (the last line is unique to the menu).
std::size_t menus_drawn(const PtySession& pty);
// Rows 1-10 hold the menu, rows 11 on are blank and the cursor waits at row 11 column 1.
bool at_fresh_prompt(const PtySession& pty);
// Waits for pass number `count` and its fresh prompt.
testing::AssertionResult wait_for_menu(PtySession& pty, std::size_t count = 1);

// At the first menu, types `digit` and Enter and waits for the routine's first line,
// `prompt`, on row 12 with the cursor below it.
testing::AssertionResult start_option(PtySession& pty, std::string_view digit,
                                      std::string_view prompt);

// Types `keys` (by default the line "0") and expects the program to end with status 0.
void expect_ends_with_0(PtySession& pty, std::string_view keys = "0\r");

// A routine's final line read: `typed` joins the echo on `row` after `before`, the menu
// comes back only with Enter, and "0" then ends the program.
void expect_line_discarded_then_menu(PtySession& pty, int row, const std::string& before,
                                     const std::string& typed);

// Types `line` and Enter; returns how much output there was before, to pass to
// before_clear.
std::size_t choose(PtySession& pty, std::string_view line);
// Waits for the `n`th clear of the whole screen after output position `mark`, and gives
// the screen as it was just before it: what a routine showed before the menu came back.
std::unique_ptr<VtScreen> before_clear(PtySession& pty, std::size_t mark, int n = 1);

// The rows that `lines`, each ended by a line end, fill in a window `width` wide: a line
// that fills its last row exactly leaves an empty row after it.
std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width);
std::vector<std::string> menu_lines();

}  // namespace termdemo

}  // namespace termtest

#pragma once
// Whole-program figures of termdemo and the programs it is compared with, as measured:
// on a pseudo-terminal read back through libvterm, and on the plain-text path.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plain_figures.hpp"
#include "pty_session.hpp"
#include "settings.hpp"

namespace benchfigures {

using benchsettings::Settings;
using termtest::PtySession;

// What reached the terminal between two moments.
struct Output {
  long bytes = 0;
  long writes = 0;
  std::string data;
};

struct Mark {
  std::size_t bytes = 0;
  long writes = 0;
};

// The program's output so far, once what is still on its way has arrived.
Mark mark(PtySession& pty);
Output since(PtySession& pty, const Mark& from);

// CPU time and the number of times the process ran, from the scheduler's own account.
struct CpuUse {
  double cpu_ms = 0;
  long wakeups = 0;
  long ticks = 0;  // user and system clock ticks, the coarse account of /proc/pid/stat
};
CpuUse operator-(const CpuUse& after, const CpuUse& before);
CpuUse cpu_of(pid_t pid);
// What the program uses while it waits `seconds` with nothing to do.
CpuUse idle_cpu(PtySession& pty, double seconds);

// The bench's steps on the terminal, each failing the bench when it does not happen.
void require(const termtest::Outcome& result, const std::string& step);
termtest::PtyOptions terminal(int cols, int rows);
void end_with_0(PtySession& pty);
void wait_fresh_prompt(PtySession& pty, const std::string& what);
// termdemo's next menu after `from`, complete, with its cursor at the prompt.
void wait_next_menu(PtySession& pty, const Mark& from, const std::string& what);
// termdemo's next menu inside the 21 by 11 window: its prompt on the window's bottom row.
bool menu_in_window_since(PtySession& pty, const Mark& from);

// Escape sequences and control bytes in `bytes`, by kind.
struct Controls {
  int sgr = 0;    // ESC [ ... m
  int moves = 0;  // ESC [ ... H, and CR, LF, BS
  int other = 0;  // any other sequence
  long text = 0;  // printable bytes
};
Controls controls_in(std::string_view bytes);

// Figures common to both menu programs.
struct MenuFigures {
  Output first_screen;
  Output echo;  // one typed key
  Output pass;  // Enter until the next menu is complete
  CpuUse idle_prompt;
  long peak_rss_kib = 0;
};
MenuFigures menu_session(const std::vector<std::string>& command, const Settings& settings);

// termdemo's own figures.
struct TermdemoFigures {
  Output colour_pass;  // a menu pass drawn in the light blue option 5 leaves
  Output option1_key;  // the key, the deleted row and the next menu
  Output option7[3];   // to the first prompt, the cleared window, the next menu
  Output scroll;       // the 21st key on the 21 by 11 window's bottom row
  int scroll_inside = 0, scroll_outside = 0;
  CpuUse idle_readkey;
};
TermdemoFigures termdemo_alone(const Settings& settings);

// The screen drawn again: after a continue, after resizes, and under a storm of them.
struct ResizeFigures {
  Output after_continue;  // SIGCONT at the menu
  Output after_shrink;    // 80x25 to 60x20 at the menu
  Output after_grow;      // and back
  int storm_resizes = 0;
  double storm_ms = 0;  // how long they took to send
  CpuUse storm_cpu;     // from the first to the end of the last redraw
  long storm_redraws = 0;
  long storm_bytes = 0;
  double silent_start_ms = 0;  // a silent terminal resized every 20 ms: to the first menu
  // Every cell as before the continue, the resize to 60x20 (the part that fits), and back.
  bool exact_after_continue = false;
  bool exact_after_shrink = false;
  bool exact_after_grow = false;
};
ResizeFigures resizes(const Settings& settings);

// The costs that grow with the work.
// bench/window_text on 80 by 25: its lines written into the window, to its ReadKey wait.
struct WindowText {
  long lines = 0;
  long written = 0;  // bytes the program wrote: 31 a line
  Output sent;       // what reached the terminal, start-up included (data not kept)
  double ms = 0;     // from the spawn to the screen at the wait (0 when it never showed)
  bool screen_as_written = false;
};
WindowText window_text(const Settings& settings);

// A paste of `keys` printable keys at the menu, to its last echo.
struct Paste {
  int cols = 0, rows = 0;
  Output sent;
  bool screen_as_typed = false;
};
Paste paste(const Settings& settings, int cols, int rows);

// One full redraw of a screen of printable cells (bench/redraw_cells), its instructions
// counted alone; the bytes it sent, and what a terminal shows of them.
struct Redraw {
  int cols = 0, rows = 0;
  long instructions = 0;
  long bytes = 0;
  std::string bytes_hash;  // FNV-1a, to compare the bytes of two builds
  bool every_cell_shown = false;
};
std::optional<Redraw> redraw(const std::string& redraw_cells, int cols, int rows);

// A line far longer than any buffer, and "0", read from a file at the menu: termdemo next
// to a getline loop, run by run in turn.
struct LongLine {
  long line_bytes = 0;
  std::vector<std::string> names;
  std::vector<std::vector<double>> wall_ms;
  std::vector<long> peak_rss_kib;  // the largest of the runs'
};
LongLine long_line(const Settings& settings);

struct Growth {
  WindowText window;
  std::vector<Paste> pastes;    // 255 by 255, 1000 by 1000
  std::vector<Redraw> redraws;  // 80 by 25, 255 by 255; none without bench/redraw_cells
  LongLine long_line;
};
Growth growth(const Settings& settings);

struct TerminalProgram {
  std::string name;
  std::vector<std::string> command;
  bool is_termdemo = false;
};

// The size of the program's file, and of what it loads.
struct FileSize {
  long file = 0;
  long loaded = 0;  // the loadable segments' bytes in memory
};

// The least a menu pass can send, from the texts themselves.
struct Least {
  long texts = 0;
  long line_ends = 0;
  long clear = 0;
  long enter_echo = 0;
};
Least least_pass();

// Everything measured; each program's figures at its place in `programs`.
struct Measured {
  std::vector<TerminalProgram> programs;
  std::vector<std::vector<double>> start_ms;
  std::vector<MenuFigures> sessions;
  std::vector<std::vector<double>> echo_ms;
  std::vector<std::optional<long>> start_instructions;
  std::vector<std::optional<long>> start_instructions_on_terminal;
  std::vector<FileSize> sizes;
  TermdemoFigures td;
  ResizeFigures rs;
  Growth growth;
  benchplain::Figures plain;

  std::size_t at(const std::string& name) const;
  const MenuFigures& session(const std::string& name) const { return sessions[at(name)]; }
};

Measured measure(const Settings& settings);
benchplain::Figures measure_plain(const Settings& settings);

}  // namespace benchfigures

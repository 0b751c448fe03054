// Whole-program figures: termdemo on a pseudo-terminal read back through libvterm, next to
// the same menu job on a curses library and a floor program in C, measured in the same run
// and taken in turn; its builds linked three ways side by side; its plain-text path next
// to floor programs; instruction counts from callgrind. Prints tables, the goals and
// whether each is met, and JSON to a file. With --check it fails when a goal is missed.
//
// Usage: program_bench [--json FILE] [--runs N] [--plain-runs N] [--lines N] [--quick]
//                      [--echo-keys N] [--callgrind-lines N] [--no-callgrind] [--check]
//                      [--termdemo PATH] [--static-termdemo PATH] [--shared-termdemo PATH]
//                      [--plain-only] [--show-bytes]
#include <elf.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench_util.hpp"
#include "plain_figures.hpp"
#include "process_status.hpp"
#include "pty_session.hpp"
#include "start_timer.hpp"
#include "stats.hpp"
#include "termdemo_screen.hpp"

namespace {

using termtest::kFirstOutputRow;
using termtest::kPromptRow;
using termtest::milliseconds;
using termtest::Position;
using termtest::PtyOptions;
using termtest::PtySession;
using termtest::termdemo::at_fresh_prompt;
using termtest::termdemo::kMenu;
using termtest::termdemo::kRedraw;
using Clock = std::chrono::steady_clock;

// The terminal type both programs are told; the curses library reads its description.
constexpr const char* kTerm = "xterm-256color";

struct Settings {
  std::string json_path;
  int runs = 51;                // start-up timings per program
  int plain_runs = 11;          // plain-text runs per program
  int lines = 200000;           // non-matching lines in the plain-text input
  int echo_keys = 40;           // keys typed to each program for the echo times
  int callgrind_lines = 20000;  // lines of the plain-text input under callgrind
  bool callgrind = true;
  double idle_seconds = 3.0;
  // The program measured: the one built with the bench unless --termdemo names another,
  // such as an earlier build to compare with.
  std::string termdemo = TERMDEMO_PATH;
  // The same program linked otherwise (bench/run builds both): a static PIE, and with the
  // C++ runtime as shared libraries.
  std::string static_termdemo;
  std::string shared_termdemo;
  // Only the plain-text path, for quick before-and-after runs of it.
  bool plain_only = false;
  // Each measured piece of terminal output, escaped, after the table.
  bool show_bytes = false;
  // Fails when a goal is missed: a developer's check before stopping, not a test.
  bool check = false;
};

using benchutil::fail;

void require(const termtest::Outcome& result, const std::string& step) {
  if (!result) fail(step + ": " + result.message());
}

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

// Lets output that is still on its way arrive, so the counts below are complete.
void settle(PtySession& pty) {
  pty.pump(milliseconds(50));
}

Mark mark(PtySession& pty) {
  settle(pty);
  const auto writes = pty.write_calls();
  if (!writes) fail("the program's write count is not readable");
  return {pty.bytes_received(), *writes};
}

Output since(PtySession& pty, const Mark& from) {
  const Mark to = mark(pty);
  return {static_cast<long>(to.bytes - from.bytes), to.writes - from.writes,
          pty.output_since(from.bytes)};
}

// CPU time and the number of times the process ran, from the scheduler's own account.
struct CpuUse {
  double cpu_ms = 0;
  long wakeups = 0;
  long ticks = 0;  // user and system clock ticks, the coarse account of /proc/pid/stat
};

CpuUse operator-(const CpuUse& after, const CpuUse& before) {
  return {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups, after.ticks - before.ticks};
}

CpuUse cpu_of(pid_t pid) {
  CpuUse use;
  std::ifstream sched("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long on_cpu = 0, waiting = 0, slices = 0;
  if (!(sched >> on_cpu >> waiting >> slices)) fail("no /proc/pid/schedstat");
  use.cpu_ms = static_cast<double>(on_cpu) / 1e6;
  use.wakeups = static_cast<long>(slices);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the state on: utime and stime are the 12th and 13th after it.
  for (int i = 1; fields >> field; ++i) {
    if (i == 12) utime = std::stol(field);
    if (i == 13) stime = std::stol(field);
  }
  use.ticks = utime + stime;
  return use;
}

CpuUse idle_cpu(PtySession& pty, double seconds) {
  const CpuUse before = cpu_of(pty.pid());
  pty.pump(milliseconds(static_cast<long>(seconds * 1000)));
  return cpu_of(pty.pid()) - before;
}

PtyOptions terminal(int cols, int rows) {
  return termtest::sized(cols, rows);
}

void end_with_0(PtySession& pty) {
  pty.send("0\r");
  require(termtest::ends_as(pty, testsupport::exit_status(0)), "ending with 0");
}

void wait_fresh_prompt(PtySession& pty, const std::string& what) {
  require(pty.wait_for(what, [&] { return at_fresh_prompt(pty); }), what);
}

// termdemo's next menu after `from`, complete, with its cursor at the prompt.
void wait_next_menu(PtySession& pty, const Mark& from, const std::string& what) {
  require(pty.wait_for(what,
                       [&] {
                         return pty.output_since(from.bytes).find(kMenu.front()) !=
                                    std::string::npos &&
                                at_fresh_prompt(pty);
                       }),
          what);
}

// termdemo's next menu inside the 21 by 11 window: its prompt on the window's bottom row.
bool menu_in_window_since(PtySession& pty, const Mark& from) {
  // The window is 21 columns wide: the last menu line's first row.
  return pty.output_since(from.bytes).find(kMenu.back().substr(0, 21)) != std::string::npos &&
         pty.cursor() == Position{30, 20};
}

// Escape sequences and control bytes in `bytes`, by kind.
struct Controls {
  int sgr = 0;    // ESC [ ... m
  int moves = 0;  // ESC [ ... H, and CR, LF, BS
  int other = 0;  // any other sequence
  long text = 0;  // printable bytes
};

Controls controls_in(std::string_view bytes) {
  Controls c;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 27) {
      std::size_t j = i + 1;
      if (j < bytes.size() && bytes[j] == '[') {
        ++j;
        while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
      }
      const char final_byte = j < bytes.size() ? bytes[j] : 0;
      if (final_byte == 'm') {
        ++c.sgr;
      } else if (final_byte == 'H') {
        ++c.moves;
      } else {
        ++c.other;
      }
      i = j;
    } else if (b == '\r' || b == '\n' || b == '\b') {
      ++c.moves;
    } else if (b >= 32) {
      ++c.text;
    }
  }
  return c;
}

// ---------------------------------------------------------------------------------------
// Figures common to both menu programs.

struct MenuFigures {
  Output first_screen;
  Output echo;  // one typed key
  Output pass;  // Enter until the next menu is complete
  CpuUse idle_prompt;
  long peak_rss_kib = 0;
};

MenuFigures menu_session(const std::vector<std::string>& command, const Settings& settings) {
  MenuFigures f;
  PtySession pty(command, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  const Mark start{0, 0};
  f.first_screen = since(pty, start);
  Mark at = mark(pty);
  pty.send("x");
  require(pty.wait_for(
              "the echo of x",
              [&] {
                return pty.row_text(kPromptRow) == "x" && pty.cursor() == Position{2, kPromptRow};
              }),
          "echo");
  f.echo = since(pty, at);
  at = mark(pty);
  pty.send("\r");
  wait_fresh_prompt(pty, "the second menu");
  f.pass = since(pty, at);
  f.idle_prompt = idle_cpu(pty, settings.idle_seconds);
  f.peak_rss_kib = benchproc::peak_rss_kib(pty.pid());
  end_with_0(pty);
  return f;
}

// ---------------------------------------------------------------------------------------
// termdemo's own figures.

struct TermdemoFigures {
  Output colour_pass;  // a menu pass drawn in the light blue option 5 leaves
  Output option1_key;  // the key, the deleted row and the next menu
  Output option7[3];   // to the first prompt, the cleared window, the next menu
  Output scroll;       // the 21st key on the 21 by 11 window's bottom row
  int scroll_inside = 0, scroll_outside = 0;
  CpuUse idle_readkey;
};

void type_and_wait_echo(PtySession& pty, std::string_view keys, int row,
                        const std::string& row_text) {
  pty.send(keys);
  require(pty.wait_for("the echo on row " + std::to_string(row),
                       [&] { return pty.row_text(row) == row_text; }),
          "echo");
}

void option_1(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  pty.send("1\r");
  require(
      pty.wait_for(
          "option 1's text",
          [&] {
            return pty.row_text(18).starts_with("Oops, Line 2") && pty.cursor() == Position{1, 3};
          }),
      "option 1");
  const Mark at = mark(pty);
  pty.send("k");
  wait_next_menu(pty, at, "the menu after option 1");
  f.option1_key = since(pty, at);
  end_with_0(pty);
}

// Option 7 from Enter on, and how its window scrolls on 80 by 24, where it stays.
void run_option_7(PtySession& pty, Output steps[3],
                  const std::function<bool(const Mark&)>& menu_back) {
  type_and_wait_echo(pty, "7", kPromptRow, "7");
  Mark at = mark(pty);
  pty.send("\r");
  require(pty.wait_for("option 7's first prompt",
                       [&] {
                         return pty.cursor() == Position{42, 17};
                       }),
          "option 7");
  steps[0] = since(pty, at);
  at = mark(pty);
  pty.send("a");
  require(pty.wait_for("option 7's second prompt",
                       [&] {
                         return pty.cursor() == Position{49, 12};
                       }),
          "option 7");
  steps[1] = since(pty, at);
  at = mark(pty);
  pty.send("b");
  require(pty.wait_for("the menu after option 7", [&] { return menu_back(at); }), "option 7");
  steps[2] = since(pty, at);
}

void option_7(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  run_option_7(pty, f.option7, [&](const Mark& from) {
    return pty.output_since(from.bytes).find(kMenu.front()) != std::string::npos &&
           at_fresh_prompt(pty);
  });
  end_with_0(pty);
}

void window_scroll(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 24));
  wait_fresh_prompt(pty, "the first menu");
  Output ignored[3];
  // The window stays: the next menu is drawn in it, its prompt on the window's bottom row.
  run_option_7(pty, ignored, [&](const Mark& from) { return menu_in_window_since(pty, from); });
  // 20 keys fill the bottom row up to the window's right column; the 21st wraps there.
  pty.send(std::string(20, 'w'));
  require(pty.wait_for("the bottom row filled",
                       [&] {
                         return pty.cursor() == Position{50, 20};
                       }),
          "filling the window's bottom row");
  const Mark at = mark(pty);
  pty.send("x");
  require(
      pty.wait_for("the window scrolled",
                   [&] {
                     return pty.cursor() == Position{30, 20} && pty.row_text(19).ends_with("wwwwx");
                   }),
      "the scroll");
  f.scroll = since(pty, at);
  // Cells it changes, by libvterm's account, on a screen that already shows what came before.
  termtest::VtScreen damage(80, 24);
  damage.feed(std::string_view(pty.output()).substr(0, at.bytes));
  damage.mark_changed_cells();
  damage.feed(f.scroll.data);
  std::tie(f.scroll_inside, f.scroll_outside) = damage.changed_inside_outside(30, 10, 50, 20);
  const Mark before_enter = mark(pty);
  pty.send("\r");
  require(pty.wait_for("the menu in the window",
                       [&] { return menu_in_window_since(pty, before_enter); }),
          "the menu after the scroll");
  end_with_0(pty);
}

void colour_pass_and_readkey(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  // Option 5 leaves light blue in force; its menu comes in the same write.
  const Mark before_5 = mark(pty);
  pty.send("5\r");
  wait_next_menu(pty, before_5, "the menu after option 5");
  type_and_wait_echo(pty, "x", kPromptRow, "x");
  const Mark at = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, at, "the pass in colour");
  f.colour_pass = since(pty, at);
  if (pty.cell(1, 1).fg != termtest::shown_as('0', 9).fg) fail("the menu is not light blue");

  pty.send("9\r");
  require(pty.wait_for("ReadKey's prompt",
                       [&] {
                         return pty.row_text(kFirstOutputRow) == "Press key" &&
                                pty.cursor() == Position{1, kFirstOutputRow + 1};
                       }),
          "option 9");
  f.idle_readkey = idle_cpu(pty, settings.idle_seconds);
  pty.send("k");
  require(pty.wait_for("ReadKey's answer",
                       [&] { return pty.row_text(kFirstOutputRow + 1) == "ReadKey: k"; }),
          "option 9");
  const Mark before_enter = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, before_enter, "the menu after option 9");
  end_with_0(pty);
}

// ---------------------------------------------------------------------------------------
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
};

Output redraw_after(PtySession& pty, const std::function<void()>& cause, const std::string& what) {
  const Mark at = mark(pty);
  cause();
  require(pty.wait_for(what,
                       [&] {
                         return pty.output_since(at.bytes).starts_with(kRedraw) &&
                                pty.cursor() == Position{1, kPromptRow};
                       }),
          what);
  return since(pty, at);
}

// `count` resizes between 60x20 and 80x25, evenly over a second, ending at 80x25.
void resize_storm(PtySession& pty, ResizeFigures& f, int count) {
  const Mark at = mark(pty);
  const CpuUse before = cpu_of(pty.pid());
  const auto start = Clock::now();
  for (int i = 1; i <= count; ++i) {
    const bool full = (count - i) % 2 == 0;
    pty.resize(full ? 80 : 60, full ? 25 : 20);
    const auto next = start + std::chrono::microseconds(1'000'000LL * i / count);
    for (auto now = Clock::now(); now < next; now = Clock::now()) {
      pty.pump(std::chrono::floor<milliseconds>(next - now));
    }
  }
  f.storm_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  wait_fresh_prompt(pty, "the menu after the storm");
  const Output out = since(pty, at);
  f.storm_resizes = count;
  f.storm_cpu = cpu_of(pty.pid()) - before;
  f.storm_redraws = static_cast<long>(termtest::count_of(out.data, kRedraw));
  f.storm_bytes = out.bytes;
}

// A terminal that never answers the cursor question, resized every 20 ms from the start:
// the question's one second must not start again at each resize.
double silent_start_in_storm(const Settings& settings) {
  PtyOptions options = terminal(80, 25);
  options.answer_queries = false;
  PtySession pty({settings.termdemo}, options);
  for (int i = 0; termtest::termdemo::menus_drawn(pty) == 0 && i < 500; ++i) {
    pty.resize(i % 2 == 0 ? 79 : 80, 25);
    pty.pump(milliseconds(20));
  }
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pty.started()).count();
  pty.resize(80, 25);
  wait_fresh_prompt(pty, "the menu of a silent terminal");
  end_with_0(pty);
  return ms;
}

ResizeFigures resizes(const Settings& settings) {
  ResizeFigures f;
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  f.after_continue = redraw_after(
      pty, [&] { pty.kill(SIGCONT); }, "the screen drawn again after a continue");
  f.after_shrink = redraw_after(
      pty, [&] { pty.resize(60, 20); }, "the screen drawn again at 60x20");
  f.after_grow = redraw_after(
      pty, [&] { pty.resize(80, 25); }, "the screen drawn again at 80x25");
  wait_fresh_prompt(pty, "the menu at 80x25 again");
  resize_storm(pty, f, 1000);
  end_with_0(pty);
  f.silent_start_ms = silent_start_in_storm(settings);
  return f;
}

// ---------------------------------------------------------------------------------------
// Start-up, memory and echo of every program on the terminal, taken in turn.

struct TerminalProgram {
  std::string name;
  std::vector<std::string> command;
  bool is_termdemo = false;
};

constexpr const char* kNormal = "termdemo";
constexpr const char* kStaticPie = "termdemo, static PIE";
constexpr const char* kShared = "termdemo, shared runtimes";
constexpr const char* kCurses = "curses menu";
constexpr const char* kFloor = "floor";
constexpr const char* kAskingFloor = "floor, asking where the cursor is";

std::vector<TerminalProgram> terminal_programs(const Settings& settings) {
  std::vector<TerminalProgram> programs = {{kNormal, {settings.termdemo}, true}};
  if (!settings.static_termdemo.empty()) {
    programs.push_back({kStaticPie, {settings.static_termdemo}, true});
  }
  if (!settings.shared_termdemo.empty()) {
    programs.push_back({kShared, {settings.shared_termdemo}, true});
  }
  programs.push_back({kCurses, {CURSES_MENU_PATH}});
  programs.push_back({kFloor, {START_FLOOR_PATH}});
  // The floor doing the one thing more that termdemo must: the cursor question.
  programs.push_back({kAskingFloor, {START_FLOOR_PATH, "--ask"}});
  return programs;
}

// Every program's time to its complete first screen (of the size its session found), run
// by run in turn.
std::vector<std::vector<double>> start_up_times(const std::vector<TerminalProgram>& programs,
                                                const std::vector<MenuFigures>& sessions,
                                                int runs) {
  std::vector<std::vector<double>> ms(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      const auto bytes = static_cast<std::size_t>(sessions[p].first_screen.bytes);
      ms[p].push_back(benchstart::time_to_screen(programs[p].command, bytes));
    }
  }
  return ms;
}

// Every program at its prompt at once; a key to each in turn, timed from the moment the
// terminal has it to the moment its echo is back.
std::vector<std::vector<double>> echo_times(const std::vector<TerminalProgram>& programs,
                                            int keys) {
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (const TerminalProgram& program : programs) {
    sessions.push_back(std::make_unique<PtySession>(program.command, terminal(80, 25)));
    wait_fresh_prompt(*sessions.back(), program.name + "'s first menu");
  }
  std::vector<std::vector<double>> ms(programs.size());
  for (int k = 1; k <= keys; ++k) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      PtySession& pty = *sessions[p];
      const auto sent = Clock::now();
      pty.send("x");
      require(pty.wait_for("an echo",
                           [&] {
                             return pty.cursor() == Position{k + 1, kPromptRow};
                           }),
              programs[p].name + "'s echo");
      ms[p].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
  }
  for (const auto& pty : sessions) {
    pty->send("\r");
    wait_fresh_prompt(*pty, "the menu after the keys");
    end_with_0(*pty);
  }
  return ms;
}

// The size of the program's file, and of what it loads.
struct FileSize {
  long file = 0;
  long loaded = 0;  // the loadable segments' bytes in memory
};

FileSize size_of(const std::string& path) {
  FileSize size;
  std::ifstream in(path, std::ios::binary);
  const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size.file = static_cast<long>(elf.size());
  Elf64_Ehdr header{};
  if (elf.size() < sizeof header) return size;
  std::memcpy(&header, elf.data(), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize;
    if (at + sizeof ph > elf.size()) break;
    std::memcpy(&ph, elf.data() + at, sizeof ph);
    if (ph.p_type == PT_LOAD) size.loaded += static_cast<long>(ph.p_memsz);
  }
  return size;
}

// ---------------------------------------------------------------------------------------
// The least a menu pass can send, from the texts themselves.

struct Least {
  long texts = 0;
  long line_ends = 0;
  long clear = 0;
  long enter_echo = 0;
  long pass() const { return texts + line_ends + clear + enter_echo; }
};

Least least_pass() {
  Least least;
  for (const std::string_view line : kMenu) least.texts += static_cast<long>(line.size());
  // Output is not post-processed in raw mode: a line end is CR LF, and no shorter move
  // reaches the next row's first column.
  least.line_ends = static_cast<long>(kMenu.size()) * 2;
  // Home the cursor, then erase from it to the end: ESC [ H  ESC [ J.
  least.clear = 6;
  // Enter's line end moves the cursor to a row the clear then leaves: nothing needed.
  least.enter_echo = 0;
  return least;
}

// ---------------------------------------------------------------------------------------
// The plain-text programs.

// The goal's reference is the loop with the C library's own buffering; the other two are
// floors tuned to termdemo's 64 KiB blocks.
constexpr const char* kPlainOneWrite = "floor: one write a pass, 64 KiB buffer";
constexpr const char* kPlainLines = "floor: fwrite and putc a line, 64 KiB buffer";
constexpr const char* kPlainFputs = "getline/fputs loop";

std::vector<benchplain::Program> plain_programs(const Settings& settings) {
  std::vector<benchplain::Program> programs = {{kNormal, {settings.termdemo}}};
  if (!settings.static_termdemo.empty())
    programs.push_back({kStaticPie, {settings.static_termdemo}});
  if (!settings.shared_termdemo.empty()) programs.push_back({kShared, {settings.shared_termdemo}});
  programs.push_back({kPlainOneWrite, {PLAIN_FLOOR_PATH}});
  programs.push_back({kPlainLines, {PLAIN_FLOOR_PATH, "--lines"}});
  programs.push_back({kPlainFputs, {PLAIN_FLOOR_PATH, "--fputs"}});
  return programs;
}

benchplain::Options plain_options(const Settings& settings) {
  benchplain::Options options;
  options.lines = settings.lines;
  options.runs = settings.plain_runs;
  options.callgrind_lines = settings.callgrind_lines;
  options.callgrind = settings.callgrind;
  return options;
}

// ---------------------------------------------------------------------------------------
// Everything measured.

struct Measured {
  std::vector<TerminalProgram> programs;
  std::vector<std::vector<double>> start_ms;
  std::vector<MenuFigures> sessions;
  std::vector<std::vector<double>> echo_ms;
  std::vector<std::optional<long>> start_instructions;
  std::vector<FileSize> sizes;
  TermdemoFigures td;
  ResizeFigures rs;
  benchplain::Figures plain;

  std::optional<std::size_t> find(const std::string& name) const {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      if (programs[p].name == name) return p;
    }
    return std::nullopt;
  }
  std::size_t at(const std::string& name) const {
    const auto p = find(name);
    if (!p) fail("no program named " + name);
    return *p;
  }
  const MenuFigures& session(const std::string& name) const { return sessions[at(name)]; }
  benchstats::Spread start_ratio(const std::string& a, const std::string& b) const {
    return benchstats::ratio_spread(start_ms[at(a)], start_ms[at(b)]);
  }
};

Measured measure(const Settings& settings) {
  Measured m;
  m.programs = terminal_programs(settings);
  for (const TerminalProgram& program : m.programs) {
    m.sessions.push_back(menu_session(program.command, settings));
    const bool count = program.is_termdemo && settings.callgrind;
    m.start_instructions.push_back(count ? benchplain::start_up_instructions(program.command)
                                         : std::nullopt);
    m.sizes.push_back(size_of(program.command.front()));
  }
  m.start_ms = start_up_times(m.programs, m.sessions, settings.runs);
  m.echo_ms = echo_times(m.programs, settings.echo_keys);
  option_1(m.td, settings);
  option_7(m.td, settings);
  window_scroll(m.td, settings);
  colour_pass_and_readkey(m.td, settings);
  m.rs = resizes(settings);
  m.plain = benchplain::measure(plain_programs(settings), plain_options(settings));
  return m;
}

// ---------------------------------------------------------------------------------------
// Tables.

using benchstats::describe;
using benchstats::fixed;

std::string ratio(double ours, double theirs) {
  if (theirs == 0) return ours == 0 ? "1.00" : "-";
  return fixed(ours / theirs);
}

// A table in Markdown, the first column to the left, the others to the right.
class Table {
 public:
  explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
  void row(std::vector<std::string> cells) {
    cells.resize(rows_.front().size());
    rows_.push_back(std::move(cells));
  }
  void print() const {
    std::vector<std::size_t> w(rows_.front().size(), 0);
    for (const auto& r : rows_) {
      for (std::size_t i = 0; i < r.size(); ++i) w[i] = std::max(w[i], r[i].size());
    }
    for (const auto& r : rows_) {
      for (std::size_t i = 0; i < r.size(); ++i) {
        std::printf(i == 0 ? "| %-*s " : "| %*s ", static_cast<int>(w[i]), r[i].c_str());
      }
      std::printf("|\n");
      if (&r != &rows_.front()) continue;
      for (std::size_t i = 0; i < r.size(); ++i) {
        std::printf("|%s%s", std::string(w[i] + 1, '-').c_str(), i == 0 ? "-" : ":");
      }
      std::printf("|\n");
    }
    std::printf("\n");
  }

 private:
  std::vector<std::vector<std::string>> rows_;
};

std::string bytes_writes(const Output& o) {
  return std::to_string(o.bytes) + " B / " + std::to_string(o.writes) + " w";
}

std::string controls_text(const Controls& c) {
  return std::to_string(c.sgr) + " / " + std::to_string(c.moves) + " / " + std::to_string(c.other);
}

std::string over_least(long bytes, long least) {
  return std::to_string(least) + " (+" +
         fixed(100.0 * static_cast<double>(bytes - least) / static_cast<double>(least), 1) + "%)";
}

std::string cpu_text(const CpuUse& c) {
  return fixed(c.cpu_ms, 3) + " / " + std::to_string(c.wakeups);
}

std::string kib_ratio(long a, long b) {
  return ratio(static_cast<double>(a), static_cast<double>(b));
}

void add_pass_rows(Table& t, const MenuFigures& ours, const MenuFigures& theirs) {
  const Least least = least_pass();
  t.row({"first screen (start to complete menu)", bytes_writes(ours.first_screen),
         bytes_writes(theirs.first_screen),
         kib_ratio(ours.first_screen.bytes, theirs.first_screen.bytes)});
  t.row({"echo of one typed key", bytes_writes(ours.echo), bytes_writes(theirs.echo),
         kib_ratio(ours.echo.bytes, theirs.echo.bytes)});
  t.row({"menu pass: bytes (Enter to complete menu)", std::to_string(ours.pass.bytes),
         std::to_string(theirs.pass.bytes), kib_ratio(ours.pass.bytes, theirs.pass.bytes)});
  t.row({"menu pass: write calls", std::to_string(ours.pass.writes),
         std::to_string(theirs.pass.writes), kib_ratio(ours.pass.writes, theirs.pass.writes)});
  t.row({"menu pass: SGR / cursor moves / other sequences",
         controls_text(controls_in(ours.pass.data)), controls_text(controls_in(theirs.pass.data))});
  t.row({"menu pass: least possible (" + std::to_string(least.texts) + " text + " +
             std::to_string(least.line_ends) + " CR LF + " + std::to_string(least.clear) +
             " clear)",
         over_least(ours.pass.bytes, least.pass()), over_least(theirs.pass.bytes, least.pass())});
}

void print_terminal_table(const Measured& m, const Settings& settings) {
  const MenuFigures& ours = m.session(kNormal);
  const MenuFigures& theirs = m.session(kCurses);
  Table t({"80x25, TERM=" + std::string(kTerm), "termdemo", "curses menu", "ratio"});
  add_pass_rows(t, ours, theirs);
  t.row({"time to first screen, median (quartiles) of " + std::to_string(settings.runs) + ", ms",
         describe(benchstats::spread_of(m.start_ms[m.at(kNormal)])),
         describe(benchstats::spread_of(m.start_ms[m.at(kCurses)])),
         describe(m.start_ratio(kNormal, kCurses))});
  t.row({"echo of a key, median (quartiles) of " + std::to_string(settings.echo_keys) + ", ms",
         describe(benchstats::spread_of(m.echo_ms[m.at(kNormal)]), 3),
         describe(benchstats::spread_of(m.echo_ms[m.at(kCurses)]), 3),
         describe(benchstats::ratio_spread(m.echo_ms[m.at(kNormal)], m.echo_ms[m.at(kCurses)]))});
  const std::string idle = fixed(settings.idle_seconds, 0) + " s";
  t.row({"CPU waiting " + idle + " at the prompt (ms / wake-ups)", cpu_text(ours.idle_prompt),
         cpu_text(theirs.idle_prompt), ratio(ours.idle_prompt.cpu_ms, theirs.idle_prompt.cpu_ms)});
  t.row({"peak memory, max RSS (KiB)", std::to_string(ours.peak_rss_kib),
         std::to_string(theirs.peak_rss_kib), kib_ratio(ours.peak_rss_kib, theirs.peak_rss_kib)});
  t.print();
}

void add_resize_rows(Table& t, const ResizeFigures& rs) {
  t.row({"screen drawn again at the menu, after a continue", bytes_writes(rs.after_continue)});
  t.row({"  after a resize to 60x20 / back to 80x25",
         bytes_writes(rs.after_shrink) + " / " + bytes_writes(rs.after_grow)});
  t.row({std::to_string(rs.storm_resizes) + " resizes in " + fixed(rs.storm_ms, 0) +
             " ms at the menu: CPU ms / wake-ups",
         fixed(rs.storm_cpu.cpu_ms, 3) + " / " + std::to_string(rs.storm_cpu.wakeups)});
  t.row({"  redraws / bytes",
         std::to_string(rs.storm_redraws) + " / " + std::to_string(rs.storm_bytes)});
  t.row({"silent terminal resized every 20 ms: to the first menu (ms)", fixed(rs.silent_start_ms)});
}

void print_termdemo_table(const Measured& m, const Settings& settings) {
  const TermdemoFigures& td = m.td;
  Table t({"termdemo alone", "bytes / writes"});
  t.row({"menu pass in light blue, after option 5", bytes_writes(td.colour_pass)});
  t.row({"  its SGR sequences", std::to_string(controls_in(td.colour_pass.data).sgr)});
  t.row({"option 1 after its key (row deleted, next menu)", bytes_writes(td.option1_key)});
  t.row({"option 7, Enter to first prompt", bytes_writes(td.option7[0])});
  t.row({"option 7, first key to second prompt", bytes_writes(td.option7[1])});
  t.row({"option 7, second key to next menu", bytes_writes(td.option7[2])});
  const long bytes = td.option7[0].bytes + td.option7[1].bytes + td.option7[2].bytes;
  const long writes = td.option7[0].writes + td.option7[1].writes + td.option7[2].writes;
  t.row({"option 7 as a whole", std::to_string(bytes) + " B / " + std::to_string(writes) + " w"});
  t.row({"one scroll of the 21x11 window (80x24)", bytes_writes(td.scroll)});
  t.row({"  cells it changes inside / outside the window",
         std::to_string(td.scroll_inside) + " / " + std::to_string(td.scroll_outside)});
  t.row({"CPU waiting " + fixed(settings.idle_seconds, 0) + " s in ReadKey (ms / wake-ups)",
         cpu_text(td.idle_readkey)});
  add_resize_rows(t, m.rs);
  t.print();
}

std::string count_text(const std::optional<long>& n) {
  return n ? std::to_string(*n) : "-";
}

// Start-up, size and memory by the way the program is linked, next to the others.
void print_link_table(const Measured& m, const Settings& settings) {
  Table t({"start-up, " + std::to_string(settings.runs) + " runs in turn", "file (KiB)",
           "loaded (KiB)", "first screen, ms", "x curses menu", "x floor", "x asking floor",
           "instructions", "max RSS (KiB)", "RSS x curses"});
  const std::size_t curses = m.at(kCurses);
  for (std::size_t p = 0; p < m.programs.size(); ++p) {
    const std::string& name = m.programs[p].name;
    t.row({name, std::to_string(m.sizes[p].file / 1024), std::to_string(m.sizes[p].loaded / 1024),
           describe(benchstats::spread_of(m.start_ms[p])), describe(m.start_ratio(name, kCurses)),
           describe(m.start_ratio(name, kFloor)), describe(m.start_ratio(name, kAskingFloor)),
           count_text(m.start_instructions[p]), std::to_string(m.sessions[p].peak_rss_kib),
           kib_ratio(m.sessions[p].peak_rss_kib, m.sessions[curses].peak_rss_kib)});
  }
  t.print();
}

void print_plain_table(const benchplain::Figures& plain, const Settings& settings) {
  Table t({"plain text: " + std::to_string(plain.passes) + " passes to /dev/null, " +
               std::to_string(settings.plain_runs) + " runs in turn",
           "us a pass", "CPU us a pass", "x getline/fputs loop", "x fwrite/putc floor",
           "instructions a pass", "max RSS (KiB)"});
  const std::size_t loop = plain.index(kPlainFputs);
  const std::size_t lines = plain.index(kPlainLines);
  for (std::size_t p = 0; p < plain.programs.size(); ++p) {
    const auto& n = plain.instructions_per_pass[p];
    t.row({plain.programs[p].name, describe(plain.us_per_pass(p), 3),
           describe(plain.cpu_us_per_pass(p), 3), describe(plain.ratio(p, loop)),
           describe(plain.ratio(p, lines)), n ? fixed(*n, 0) : "-",
           std::to_string(plain.rss_kib[p])});
  }
  t.row({"  the same bytes from all (" + std::to_string(plain.bytes) + ")",
         plain.same_bytes ? "yes" : "NO"});
  t.print();
}

class Json {
 public:
  void begin(const std::string& key) {
    item(key);
    text_ += "{";
    first_ = true;
  }
  void end() {
    text_ += "}";
    first_ = false;
  }
  void number(const std::string& key, double value) {
    item(key);
    text_ += fixed(value, 3);
  }
  void integer(const std::string& key, long value) {
    item(key);
    text_ += std::to_string(value);
  }
  void boolean(const std::string& key, bool value) {
    item(key);
    text_ += value ? "true" : "false";
  }
  void string(const std::string& key, const std::string& value) {
    item(key);
    text_ += "\"" + value + "\"";
  }
  void output(const std::string& key, const Output& o) {
    begin(key);
    integer("bytes", o.bytes);
    integer("writes", o.writes);
    end();
  }
  void cpu(const std::string& key, const CpuUse& c) {
    begin(key);
    number("cpu_ms", c.cpu_ms);
    integer("wakeups", c.wakeups);
    integer("clock_ticks", c.ticks);
    end();
  }
  std::string text() const { return "{" + text_ + "}\n"; }

 private:
  void item(const std::string& key) {
    if (!first_) text_ += ",";
    first_ = false;
    text_ += "\"" + key + "\":";
  }
  std::string text_;
  bool first_ = true;
};

// ---------------------------------------------------------------------------------------
// Goals: each a ratio measured in this run, programs in turn, or an instruction count.

struct Goal {
  std::string figure;
  std::string goal;
  std::string measured;
  bool met = false;
};

Goal ratio_goal(const std::string& figure, const std::string& goal, const benchstats::Spread& r,
                double limit) {
  return {figure, goal, describe(r) + "x", r.count > 0 && r.median <= limit};
}

Goal count_goal(const std::string& figure, const std::string& goal, std::optional<double> n,
                double limit) {
  if (!n) return {figure, goal, "not measured (no valgrind)", false};
  return {figure, goal, fixed(*n, 0), *n <= limit};
}

Goal not_measured(const std::string& figure, const std::string& goal) {
  return {figure, goal, "not measured (no --static-termdemo)", false};
}

double rss_ratio(const Measured& m, const std::string& name) {
  return static_cast<double>(m.session(name).peak_rss_kib) /
         static_cast<double>(m.session(kCurses).peak_rss_kib);
}

std::optional<double> start_count(const Measured& m, const std::string& name) {
  const auto n = m.start_instructions[m.at(name)];
  return n ? std::optional<double>(static_cast<double>(*n)) : std::nullopt;
}

void add_static_goals(std::vector<Goal>& goals, const Measured& m) {
  const std::string figure = "start-up, the static PIE";
  if (!m.find(kStaticPie)) {
    goals.push_back(not_measured(figure, "<= 0.6x the curses menu, <= 1.0x the floor"));
    goals.push_back(not_measured("start-up instructions, static", "<= 120,000"));
    goals.push_back(not_measured("peak memory at the prompt, static", "<= 0.6x the curses menu"));
    return;
  }
  goals.push_back(
      ratio_goal(figure, "<= 0.6x the curses menu", m.start_ratio(kStaticPie, kCurses), 0.6));
  goals.push_back(ratio_goal(figure, "<= 1.0x the floor", m.start_ratio(kStaticPie, kFloor), 1.0));
  goals.push_back(count_goal("start-up instructions, static", "<= 120,000",
                             start_count(m, kStaticPie), 120000));
  const double rss = rss_ratio(m, kStaticPie);
  goals.push_back({"peak memory at the prompt, static", "<= 0.6x the curses menu", fixed(rss) + "x",
                   rss <= 0.6});
}

void add_plain_goals(std::vector<Goal>& goals, const benchplain::Figures& plain) {
  const std::size_t ours = plain.index(kNormal);
  goals.push_back(ratio_goal("plain path", "<= 1.3x a getline/fputs loop",
                             plain.ratio(ours, plain.index(kPlainFputs)), 1.3));
  goals.push_back(count_goal("plain path, instructions a pass", "<= 3,600",
                             plain.instructions_per_pass[ours], 3600));
  goals.push_back({"plain path, the same bytes as the floors", "yes",
                   plain.same_bytes ? "yes" : "NO", plain.same_bytes});
}

bool idle(const CpuUse& c) {
  return c.cpu_ms == 0 && c.wakeups == 0;
}

void add_kept_goals(std::vector<Goal>& goals, const Measured& m) {
  const MenuFigures& ours = m.session(kNormal);
  goals.push_back({"kept: a menu pass", "490 B in 1 write", bytes_writes(ours.pass),
                   ours.pass.bytes == 490 && ours.pass.writes == 1});
  goals.push_back({"kept: the echo of a key", "1 B in 1 write", bytes_writes(ours.echo),
                   ours.echo.bytes == 1 && ours.echo.writes == 1});
  const bool still = idle(ours.idle_prompt) && idle(m.td.idle_readkey);
  goals.push_back({"kept: CPU while waiting at the prompt and in ReadKey", "0 ms, 0 wake-ups",
                   cpu_text(ours.idle_prompt) + ", " + cpu_text(m.td.idle_readkey), still});
  // The floor's echo is one read and one write: a round trip through the terminal.
  goals.push_back(
      ratio_goal("kept: key echo within one pty round trip", "<= 1.5x the floor's echo",
                 benchstats::ratio_spread(m.echo_ms[m.at(kNormal)], m.echo_ms[m.at(kFloor)]), 1.5));
}

std::vector<Goal> goals_of(const Measured& m) {
  std::vector<Goal> goals;
  goals.push_back(ratio_goal("start-up, the normal build", "<= 0.85x the curses menu",
                             m.start_ratio(kNormal, kCurses), 0.85));
  add_static_goals(goals, m);
  goals.push_back(count_goal("start-up instructions, normal build", "<= 300,000",
                             start_count(m, kNormal), 300000));
  const double rss = rss_ratio(m, kNormal);
  goals.push_back({"peak memory at the prompt, normal build", "<= 1.0x the curses menu",
                   fixed(rss) + "x", rss <= 1.0});
  add_plain_goals(goals, m.plain);
  add_kept_goals(goals, m);
  return goals;
}

void print_goals(const std::vector<Goal>& goals) {
  Table t({"goal", "wanted", "measured", "met"});
  for (const Goal& g : goals) t.row({g.figure, g.goal, g.measured, g.met ? "yes" : "NO"});
  t.print();
}

bool all_met(const std::vector<Goal>& goals) {
  return std::all_of(goals.begin(), goals.end(), [](const Goal& g) { return g.met; });
}

void json_spread(Json& j, const std::string& key, const benchstats::Spread& s) {
  j.begin(key);
  j.number("median", s.median);
  j.number("first_quartile", s.low);
  j.number("third_quartile", s.high);
  j.integer("runs", s.count);
  j.end();
}

void json_session(Json& j, const MenuFigures& f) {
  j.output("first_screen", f.first_screen);
  j.output("echo_of_one_key", f.echo);
  j.output("menu_pass", f.pass);
  const Controls c = controls_in(f.pass.data);
  j.integer("menu_pass_sgr", c.sgr);
  j.integer("menu_pass_moves", c.moves);
  j.cpu("idle_at_prompt", f.idle_prompt);
  j.integer("peak_rss_kib", f.peak_rss_kib);
}

void json_termdemo_alone(Json& j, const TermdemoFigures& td) {
  j.cpu("idle_in_readkey", td.idle_readkey);
  j.output("menu_pass_in_colour", td.colour_pass);
  j.integer("menu_pass_in_colour_sgr", controls_in(td.colour_pass.data).sgr);
  j.output("option_1_after_key", td.option1_key);
  j.output("option_7_to_first_prompt", td.option7[0]);
  j.output("option_7_to_second_prompt", td.option7[1]);
  j.output("option_7_to_next_menu", td.option7[2]);
  j.output("window_scroll", td.scroll);
  j.integer("window_scroll_cells_inside", td.scroll_inside);
  j.integer("window_scroll_cells_outside", td.scroll_outside);
}

void add_resize_json(Json& j, const ResizeFigures& rs) {
  j.output("redraw_after_continue", rs.after_continue);
  j.output("redraw_after_resize_to_60x20", rs.after_shrink);
  j.output("redraw_after_resize_to_80x25", rs.after_grow);
  j.begin("resize_storm");
  j.integer("resizes", rs.storm_resizes);
  j.number("sent_in_ms", rs.storm_ms);
  j.cpu("cpu", rs.storm_cpu);
  j.integer("redraws", rs.storm_redraws);
  j.integer("bytes", rs.storm_bytes);
  j.end();
  j.number("silent_terminal_resized_every_20ms_first_menu_ms", rs.silent_start_ms);
}

// Each program on the terminal: its session, start-up, echo, size and instructions.
void json_terminal(Json& j, const Measured& m) {
  j.begin("terminal");
  for (std::size_t p = 0; p < m.programs.size(); ++p) {
    const std::string& name = m.programs[p].name;
    j.begin(name);
    json_session(j, m.sessions[p]);
    json_spread(j, "time_to_first_menu_ms", benchstats::spread_of(m.start_ms[p]));
    json_spread(j, "time_to_first_menu_to_curses", m.start_ratio(name, kCurses));
    json_spread(j, "time_to_first_menu_to_floor", m.start_ratio(name, kFloor));
    json_spread(j, "echo_ms", benchstats::spread_of(m.echo_ms[p]));
    j.integer("file_bytes", m.sizes[p].file);
    j.integer("loaded_bytes", m.sizes[p].loaded);
    if (m.start_instructions[p]) j.integer("start_up_instructions", *m.start_instructions[p]);
    if (name == kNormal) {
      json_termdemo_alone(j, m.td);
      add_resize_json(j, m.rs);
    }
    j.end();
  }
  j.end();
}

void json_plain(Json& j, const benchplain::Figures& plain) {
  j.begin("plain_text");
  j.integer("passes", plain.passes);
  j.integer("bytes", plain.bytes);
  j.boolean("same_bytes", plain.same_bytes);
  const std::size_t loop = plain.index(kPlainFputs);
  for (std::size_t p = 0; p < plain.programs.size(); ++p) {
    j.begin(plain.programs[p].name);
    json_spread(j, "us_per_pass", plain.us_per_pass(p));
    json_spread(j, "cpu_us_per_pass", plain.cpu_us_per_pass(p));
    json_spread(j, "to_getline_fputs_loop", plain.ratio(p, loop));
    if (plain.instructions_per_pass[p])
      j.number("instructions_per_pass", *plain.instructions_per_pass[p]);
    j.integer("peak_rss_kib", plain.rss_kib[p]);
    j.end();
  }
  j.end();
}

void json_goals(Json& j, const std::vector<Goal>& goals) {
  j.begin("goals");
  for (const Goal& g : goals) {
    j.begin(g.figure + ": " + g.goal);
    j.string("measured", g.measured);
    j.boolean("met", g.met);
    j.end();
  }
  j.end();
}

void write_json(const std::string& path, const std::string& json) {
  if (path.empty()) return;
  std::ofstream out(path);
  out << json;
  if (!out) fail("writing " + path);
}

void show_bytes(const Measured& m) {
  const std::pair<const char*, const Output*> pieces[] = {
      {"termdemo first screen", &m.session(kNormal).first_screen},
      {"termdemo menu pass", &m.session(kNormal).pass},
      {"curses menu first screen", &m.session(kCurses).first_screen},
      {"curses menu pass", &m.session(kCurses).pass},
      {"termdemo menu pass in light blue", &m.td.colour_pass},
      {"termdemo option 1 after its key", &m.td.option1_key},
      {"termdemo option 7 to first prompt", &m.td.option7[0]},
      {"termdemo option 7 to second prompt", &m.td.option7[1]},
      {"termdemo option 7 to next menu", &m.td.option7[2]},
      {"termdemo scroll of the 21x11 window", &m.td.scroll},
      {"termdemo redraw after a continue", &m.rs.after_continue},
      {"termdemo redraw after a resize to 60x20", &m.rs.after_shrink},
      {"termdemo redraw after a resize to 80x25", &m.rs.after_grow},
  };
  for (const auto& [name, output] : pieces) {
    std::printf("\n%s (%ld bytes):\n%s\n", name, output->bytes,
                termtest::escaped(output->data).c_str());
  }
}

bool parse_flag(Settings& s, const std::string& arg) {
  if (arg == "--show-bytes") {
    s.show_bytes = true;
  } else if (arg == "--plain-only") {
    s.plain_only = true;
  } else if (arg == "--check") {
    s.check = true;
  } else if (arg == "--no-callgrind") {
    s.callgrind = false;
  } else if (arg == "--quick") {
    s.runs = 5;
    s.plain_runs = 3;
    s.lines = 20000;
    s.idle_seconds = 1;
    s.echo_keys = 8;
    s.callgrind_lines = 2000;
  } else {
    return false;
  }
  return true;
}

Settings parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&] {
      if (i + 1 >= argc) fail(arg + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--json") {
      s.json_path = value();
    } else if (arg == "--runs") {
      s.runs = std::stoi(value());
    } else if (arg == "--plain-runs") {
      s.plain_runs = std::stoi(value());
    } else if (arg == "--lines") {
      s.lines = std::stoi(value());
    } else if (arg == "--echo-keys") {
      s.echo_keys = std::stoi(value());
    } else if (arg == "--callgrind-lines") {
      s.callgrind_lines = std::stoi(value());
    } else if (arg == "--termdemo") {
      s.termdemo = value();
    } else if (arg == "--static-termdemo") {
      s.static_termdemo = value();
    } else if (arg == "--shared-termdemo") {
      s.shared_termdemo = value();
    } else if (!parse_flag(s, arg)) {
      fail("unknown argument " + arg);
    }
  }
  return s;
}

// Only the plain-text path, with its goals.
int plain_only(const Settings& settings) {
  const benchplain::Figures plain =
      benchplain::measure(plain_programs(settings), plain_options(settings));
  print_plain_table(plain, settings);
  std::vector<Goal> goals;
  add_plain_goals(goals, plain);
  print_goals(goals);
  return plain.same_bytes && (!settings.check || all_met(goals)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  setenv("TERM", kTerm, 1);
  if (settings.plain_only) return plain_only(settings);
  const Measured m = measure(settings);
  print_terminal_table(m, settings);
  print_termdemo_table(m, settings);
  print_link_table(m, settings);
  print_plain_table(m.plain, settings);
  if (settings.show_bytes) show_bytes(m);
  const std::vector<Goal> goals = goals_of(m);
  print_goals(goals);
  Json j;
  j.string("term", kTerm);
  json_terminal(j, m);
  json_plain(j, m.plain);
  json_goals(j, goals);
  write_json(settings.json_path, j.text());
  if (settings.check && !all_met(goals)) {
    std::printf("goals missed: see the table above\n");
    return 1;
  }
  return m.plain.same_bytes ? 0 : 1;
}

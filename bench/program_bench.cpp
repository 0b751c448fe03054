// Whole-program figures: termdemo on a pseudo-terminal read back through libvterm, next to
// the same menu job on a curses library, measured in the same run and alternated; and
// termdemo's plain-text path next to two floor programs. Prints a table, and JSON to a file.
//
// Usage: program_bench [--json FILE] [--runs N] [--plain-runs N] [--lines N] [--quick]
//                      [--termdemo PATH] [--plain-only] [--show-bytes]
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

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
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pty_harness.hpp"

namespace {

using termtest::milliseconds;
using termtest::Position;
using termtest::PtyOptions;
using termtest::PtySession;
using termtest::termdemo::at_fresh_prompt;
using termtest::termdemo::kMenu;
using Clock = std::chrono::steady_clock;

// The terminal type both programs are told; the curses library reads its description.
constexpr const char* kTerm = "xterm-256color";

struct Settings {
  std::string json_path;
  int runs = 21;       // start-up timings per program
  int plain_runs = 7;  // plain-text runs per program
  int lines = 200000;  // non-matching lines in the plain-text input
  double idle_seconds = 3.0;
  // The program measured: the one built with the bench unless --termdemo names another,
  // such as an earlier build to compare with.
  std::string termdemo = TERMDEMO_PATH;
  // Only the plain-text path, for quick before-and-after runs of it.
  bool plain_only = false;
  // Each measured piece of terminal output, escaped, after the table.
  bool show_bytes = false;
};

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "program_bench: %s\n", what.c_str());
  std::exit(1);
}

void require(const testing::AssertionResult& result, const std::string& step) {
  if (!result) fail(step + ": " + result.message());
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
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
  const CpuUse after = cpu_of(pty.pid());
  return {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups, after.ticks - before.ticks};
}

// Peak resident set of a running process.
long peak_rss_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmHWM:" && status >> value) return value;
  }
  fail("no VmHWM in /proc/pid/status");
}

PtyOptions terminal(int cols, int rows) {
  return termtest::sized(cols, rows);
}

void end_with_0(PtySession& pty) {
  pty.send("0\r");
  int status = 0;
  require(pty.wait_exit(&status), "ending with 0");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("ended with " + termtest::describe_status(status));
  }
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
  return pty.output_since(from.bytes).find("9 - Program to demons") != std::string::npos &&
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

// Cells a piece of output changes, counted by libvterm's damage report on a screen that
// already shows everything before it.
class DamageMap {
 public:
  DamageMap(int cols, int rows) : cols_(cols), rows_(rows), touched_(cols * rows, false) {
    vt_ = vterm_new(rows, cols);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.damage = &DamageMap::on_damage;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
    vterm_screen_reset(screen_, 1);
  }
  ~DamageMap() { vterm_free(vt_); }
  DamageMap(const DamageMap&) = delete;
  DamageMap& operator=(const DamageMap&) = delete;

  void feed(std::string_view bytes, bool count) {
    counting_ = count;
    vterm_input_write(vt_, bytes.data(), bytes.size());
    vterm_screen_flush_damage(screen_);
    // The terminal's answers (to the cursor question) are no part of the screen.
    char drain[256];
    while (vterm_output_read(vt_, drain, sizeof drain) > 0) {
    }
  }
  // Touched cells inside and outside the inclusive rectangle, 1-based.
  std::pair<int, int> inside_outside(int left, int top, int right, int bottom) const {
    int inside = 0, outside = 0;
    for (int row = 1; row <= rows_; ++row) {
      for (int col = 1; col <= cols_; ++col) {
        if (!touched_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]) continue;
        const bool in = col >= left && col <= right && row >= top && row <= bottom;
        ++(in ? inside : outside);
      }
    }
    return {inside, outside};
  }

 private:
  static int on_damage(VTermRect rect, void* self) {
    auto* map = static_cast<DamageMap*>(self);
    if (!map->counting_) return 1;
    for (int row = rect.start_row; row < rect.end_row; ++row) {
      for (int col = rect.start_col; col < rect.end_col; ++col) {
        map->touched_[static_cast<std::size_t>(row * map->cols_ + col)] = true;
      }
    }
    return 1;
  }

  int cols_, rows_;
  std::vector<bool> touched_;
  bool counting_ = false;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

// ---------------------------------------------------------------------------------------
// Figures common to both menu programs.

struct MenuFigures {
  Output first_screen;
  Output echo;  // one typed key
  Output pass;  // Enter until the next menu is complete
  CpuUse idle_prompt;
  long peak_rss_kib = 0;
};

MenuFigures menu_session(const std::string& path, const Settings& settings) {
  MenuFigures f;
  PtySession pty({path}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  const Mark start{0, 0};
  f.first_screen = since(pty, start);
  Mark at = mark(pty);
  pty.send("x");
  require(pty.wait_for("the echo of x",
                       [&] {
                         return pty.row_text(11) == "x" && pty.cursor() == Position{2, 11};
                       }),
          "echo");
  f.echo = since(pty, at);
  at = mark(pty);
  pty.send("\r");
  wait_fresh_prompt(pty, "the second menu");
  f.pass = since(pty, at);
  f.idle_prompt = idle_cpu(pty, settings.idle_seconds);
  f.peak_rss_kib = peak_rss_kib(pty.pid());
  end_with_0(pty);
  return f;
}

double time_to_first_menu(const std::string& path) {
  PtySession pty({path}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - pty.started()).count();
  end_with_0(pty);
  return ms;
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
  type_and_wait_echo(pty, "7", 11, "7");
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
  DamageMap damage(80, 24);
  damage.feed(std::string_view(pty.output()).substr(0, at.bytes), false);
  damage.feed(f.scroll.data, true);
  std::tie(f.scroll_inside, f.scroll_outside) = damage.inside_outside(30, 10, 50, 20);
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
  type_and_wait_echo(pty, "x", 11, "x");
  const Mark at = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, at, "the pass in colour");
  f.colour_pass = since(pty, at);
  if (pty.cell(1, 1).fg != termtest::shown_as('0', 9).fg) fail("the menu is not light blue");

  pty.send("9\r");
  require(pty.wait_for("ReadKey's prompt",
                       [&] {
                         return pty.row_text(12) == "Press key" && pty.cursor() == Position{1, 13};
                       }),
          "option 9");
  f.idle_readkey = idle_cpu(pty, settings.idle_seconds);
  pty.send("k");
  require(pty.wait_for("ReadKey's answer", [&] { return pty.row_text(13) == "ReadKey: k"; }),
          "option 9");
  const Mark before_enter = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, before_enter, "the menu after option 9");
  end_with_0(pty);
}

// ---------------------------------------------------------------------------------------
// The screen drawn again: after a continue, after resizes, and under a storm of them.

constexpr std::string_view kRedraw = "\x1b[r\x1b[0m\x1b[2J";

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
                                pty.cursor() == Position{1, 11};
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
  const CpuUse after = cpu_of(pty.pid());
  f.storm_resizes = count;
  f.storm_cpu = {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups,
                 after.ticks - before.ticks};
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
// The plain-text path: input from a file, output to /dev/null.

struct PlainRun {
  double wall_ms = 0;
  double cpu_ms = 0;
  long peak_rss_kib = 0;
};

// With `peak_memory`, the child is stopped at its exit to read its peak resident set:
// wait4's figure would count the bench's own pages the child had before exec.
PlainRun run_plain(const std::vector<std::string>& command, const std::string& input,
                   const std::string& output, bool peak_memory = false) {
  const std::string& path = command.front();
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) fail("opening the plain-text files");
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) fail("fork");
  if (child == 0) {
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    if (peak_memory && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0) _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  long peak_kib = 0;
  const auto wait_child = [&] {
    while (wait4(child, &status, 0, &usage) < 0) {
      if (errno != EINTR) fail("wait4");
    }
    return status;
  };
  if (peak_memory) {
    wait_child();  // stopped at the exec
    if (!WIFSTOPPED(status)) fail(path + " did not start");
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    for (int stop = wait_child(); WIFSTOPPED(stop); stop = wait_child()) {
      long deliver = 0;
      if (stop >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
        peak_kib = peak_rss_kib(child);
      } else {
        deliver = WSTOPSIG(stop);
      }
      ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(deliver));
    }
  } else {
    wait_child();
  }
  const auto end = Clock::now();
  close(in);
  close(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail(path + " " + termtest::describe_status(status));
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {std::chrono::duration<double, std::milli>(end - start).count(),
          ms(usage.ru_utime) + ms(usage.ru_stime), peak_kib};
}

std::string file_contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct PlainFigures {
  long passes = 0;
  long bytes = 0;
  bool same_bytes = false;
  // termdemo, the floor writing each pass at once, the floor writing line by line.
  std::vector<double> ms[3], cpu_ms[3];
  long rss_kib[3] = {0, 0, 0};

  double per_pass_us(const std::vector<double>& values) const {
    return median(values) * 1e3 / static_cast<double>(passes);
  }
};

PlainFigures plain_path(const Settings& settings) {
  PlainFigures f;
  char dir_template[] = "/tmp/termdemo-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) fail("mkdtemp");
  const std::string input = std::string(dir) + "/input";
  {
    std::ofstream lines(input, std::ios::binary);
    for (int i = 0; i < settings.lines; ++i) lines << "x\n";
    lines << "0\n";
  }
  f.passes = settings.lines + 1L;
  const std::vector<std::string> programs[3] = {
      {settings.termdemo}, {PLAIN_FLOOR_PATH}, {PLAIN_FLOOR_PATH, "--lines"}};
  // The three must write the same bytes for the comparison to mean anything.
  std::string first;
  f.same_bytes = true;
  for (int p = 0; p < 3; ++p) {
    const std::string out = std::string(dir) + "/out";
    f.rss_kib[p] = run_plain(programs[p], input, out, true).peak_rss_kib;
    const std::string bytes = file_contents(out);
    std::remove(out.c_str());
    if (p == 0) {
      first = bytes;
    } else if (bytes != first) {
      f.same_bytes = false;
    }
  }
  f.bytes = static_cast<long>(first.size());
  for (int i = 0; i < settings.plain_runs; ++i) {
    // Alternated, so a change in the machine's load falls on all three.
    for (int p = 0; p < 3; ++p) {
      const PlainRun run = run_plain(programs[p], input, "/dev/null");
      f.ms[p].push_back(run.wall_ms);
      f.cpu_ms[p].push_back(run.cpu_ms);
    }
  }
  std::remove(input.c_str());
  rmdir(dir);
  return f;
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
// Report.

std::string fixed(double value, int decimals = 2) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string ratio(double ours, double theirs) {
  if (theirs == 0) return ours == 0 ? "1.00" : "-";
  return fixed(ours / theirs);
}

class Report {
 public:
  void row(const std::string& what, const std::string& termdemo, const std::string& other,
           const std::string& ratio_text) {
    rows_.push_back({what, termdemo, other, ratio_text});
  }
  void print() const {
    std::size_t w[4] = {0, 0, 0, 0};
    for (const auto& r : rows_) {
      for (int i = 0; i < 4; ++i) w[i] = std::max(w[i], r[static_cast<std::size_t>(i)].size());
    }
    for (const auto& r : rows_) {
      std::printf("| %-*s | %*s | %*s | %*s |\n", static_cast<int>(w[0]), r[0].c_str(),
                  static_cast<int>(w[1]), r[1].c_str(), static_cast<int>(w[2]), r[2].c_str(),
                  static_cast<int>(w[3]), r[3].c_str());
      if (&r == &rows_.front()) {
        std::printf("|%s|%s:|%s:|%s:|\n", std::string(w[0] + 2, '-').c_str(),
                    std::string(w[1] + 1, '-').c_str(), std::string(w[2] + 1, '-').c_str(),
                    std::string(w[3] + 1, '-').c_str());
      }
    }
  }

 private:
  std::vector<std::array<std::string, 4>> rows_;
};

std::string bytes_writes(const Output& o) {
  return std::to_string(o.bytes) + " B / " + std::to_string(o.writes) + " w";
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

void add_plain_rows(Report& r, const PlainFigures& plain, const Settings& settings) {
  double wall[3], cpu[3];
  for (int p = 0; p < 3; ++p) {
    wall[p] = plain.per_pass_us(plain.ms[p]);
    cpu[p] = plain.per_pass_us(plain.cpu_ms[p]);
  }
  r.row("plain text: " + std::to_string(plain.passes) + " passes to /dev/null", "termdemo", "floor",
        "ratio");
  r.row("  same bytes (" + std::to_string(plain.bytes) + ")", plain.same_bytes ? "yes" : "NO", "",
        "");
  r.row("  time per pass, median of " + std::to_string(settings.plain_runs) + " (us)",
        fixed(wall[0], 3), fixed(wall[1], 3), ratio(wall[0], wall[1]));
  r.row("  CPU per pass (us)", fixed(cpu[0], 3), fixed(cpu[1], 3), ratio(cpu[0], cpu[1]));
  r.row("  time per pass, floor writing line by line (us)", fixed(wall[0], 3), fixed(wall[2], 3),
        ratio(wall[0], wall[2]));
  r.row("  CPU per pass, floor writing line by line (us)", fixed(cpu[0], 3), fixed(cpu[2], 3),
        ratio(cpu[0], cpu[2]));
  r.row("  peak memory, max RSS (KiB)", std::to_string(plain.rss_kib[0]),
        std::to_string(plain.rss_kib[1]),
        ratio(static_cast<double>(plain.rss_kib[0]), static_cast<double>(plain.rss_kib[1])));
}

void add_resize_rows(Report& r, const ResizeFigures& rs) {
  r.row("screen drawn again at the menu, after a continue", bytes_writes(rs.after_continue), "",
        "");
  r.row("  after a resize to 60x20 / back to 80x25",
        bytes_writes(rs.after_shrink) + " / " + bytes_writes(rs.after_grow), "", "");
  r.row(std::to_string(rs.storm_resizes) + " resizes in " + fixed(rs.storm_ms, 0) +
            " ms at the menu: CPU ms / wake-ups",
        fixed(rs.storm_cpu.cpu_ms, 3) + " / " + std::to_string(rs.storm_cpu.wakeups), "", "");
  r.row("  redraws / bytes",
        std::to_string(rs.storm_redraws) + " / " + std::to_string(rs.storm_bytes), "", "");
  r.row("silent terminal resized every 20 ms: to the first menu (ms)", fixed(rs.silent_start_ms),
        "", "");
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
    } else if (arg == "--termdemo") {
      s.termdemo = value();
    } else if (arg == "--show-bytes") {
      s.show_bytes = true;
    } else if (arg == "--plain-only") {
      s.plain_only = true;
    } else if (arg == "--quick") {
      s.runs = 5;
      s.plain_runs = 3;
      s.lines = 20000;
      s.idle_seconds = 1;
    } else {
      fail("unknown argument " + arg);
    }
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  setenv("TERM", kTerm, 1);
  if (settings.plain_only) {
    const PlainFigures plain = plain_path(settings);
    Report r;
    add_plain_rows(r, plain, settings);
    r.print();
    return plain.same_bytes ? 0 : 1;
  }

  // Start-up times, the two programs alternated run by run.
  std::vector<double> start_termdemo, start_curses;
  for (int i = 0; i < settings.runs; ++i) {
    start_termdemo.push_back(time_to_first_menu(settings.termdemo));
    start_curses.push_back(time_to_first_menu(CURSES_MENU_PATH));
  }
  const MenuFigures ours = menu_session(settings.termdemo, settings);
  const MenuFigures theirs = menu_session(CURSES_MENU_PATH, settings);

  TermdemoFigures td;
  option_1(td, settings);
  option_7(td, settings);
  window_scroll(td, settings);
  colour_pass_and_readkey(td, settings);
  const ResizeFigures rs = resizes(settings);
  const PlainFigures plain = plain_path(settings);

  const Least least = least_pass();
  const Controls pass_controls = controls_in(ours.pass.data);
  const Controls colour_controls = controls_in(td.colour_pass.data);
  const Controls curses_controls = controls_in(theirs.pass.data);
  const double t_ours = median(start_termdemo), t_theirs = median(start_curses);
  const long option7_bytes = td.option7[0].bytes + td.option7[1].bytes + td.option7[2].bytes;
  const long option7_writes = td.option7[0].writes + td.option7[1].writes + td.option7[2].writes;

  Report r;
  r.row("80x25, TERM=" + std::string(kTerm), "termdemo", "curses menu", "ratio");
  r.row("first screen (start to complete menu)", bytes_writes(ours.first_screen),
        bytes_writes(theirs.first_screen),
        ratio(static_cast<double>(ours.first_screen.bytes),
              static_cast<double>(theirs.first_screen.bytes)));
  r.row("echo of one typed key", bytes_writes(ours.echo), bytes_writes(theirs.echo),
        ratio(static_cast<double>(ours.echo.bytes), static_cast<double>(theirs.echo.bytes)));
  r.row("menu pass: bytes (Enter to complete menu)", std::to_string(ours.pass.bytes),
        std::to_string(theirs.pass.bytes),
        ratio(static_cast<double>(ours.pass.bytes), static_cast<double>(theirs.pass.bytes)));
  r.row("menu pass: write calls", std::to_string(ours.pass.writes),
        std::to_string(theirs.pass.writes),
        ratio(static_cast<double>(ours.pass.writes), static_cast<double>(theirs.pass.writes)));
  r.row("menu pass: SGR / cursor moves / other sequences",
        std::to_string(pass_controls.sgr) + " / " + std::to_string(pass_controls.moves) + " / " +
            std::to_string(pass_controls.other),
        std::to_string(curses_controls.sgr) + " / " + std::to_string(curses_controls.moves) +
            " / " + std::to_string(curses_controls.other),
        "");
  r.row("menu pass: least possible (" + std::to_string(least.texts) + " text + " +
            std::to_string(least.line_ends) + " CR LF + " + std::to_string(least.clear) + " clear)",
        std::to_string(least.pass()) + " (+" +
            fixed(100.0 * static_cast<double>(ours.pass.bytes - least.pass()) /
                      static_cast<double>(least.pass()),
                  1) +
            "%)",
        std::to_string(least.pass()) + " (+" +
            fixed(100.0 * static_cast<double>(theirs.pass.bytes - least.pass()) /
                      static_cast<double>(least.pass()),
                  1) +
            "%)",
        "");
  r.row("time to first menu, median of " + std::to_string(settings.runs) + " (ms)", fixed(t_ours),
        fixed(t_theirs), ratio(t_ours, t_theirs));
  r.row("CPU waiting " + fixed(settings.idle_seconds, 0) + " s at the prompt (ms / wake-ups)",
        fixed(ours.idle_prompt.cpu_ms, 3) + " / " + std::to_string(ours.idle_prompt.wakeups),
        fixed(theirs.idle_prompt.cpu_ms, 3) + " / " + std::to_string(theirs.idle_prompt.wakeups),
        ratio(ours.idle_prompt.cpu_ms, theirs.idle_prompt.cpu_ms));
  r.row("peak memory, max RSS (KiB)", std::to_string(ours.peak_rss_kib),
        std::to_string(theirs.peak_rss_kib),
        ratio(static_cast<double>(ours.peak_rss_kib), static_cast<double>(theirs.peak_rss_kib)));
  r.row("termdemo alone", "", "", "");
  r.row("menu pass in light blue, after option 5", bytes_writes(td.colour_pass), "", "");
  r.row("  its SGR sequences", std::to_string(colour_controls.sgr), "", "");
  r.row("option 1 after its key (row deleted, next menu)", bytes_writes(td.option1_key), "", "");
  r.row("option 7, Enter to first prompt", bytes_writes(td.option7[0]), "", "");
  r.row("option 7, first key to second prompt", bytes_writes(td.option7[1]), "", "");
  r.row("option 7, second key to next menu", bytes_writes(td.option7[2]), "", "");
  r.row("option 7 as a whole",
        std::to_string(option7_bytes) + " B / " + std::to_string(option7_writes) + " w", "", "");
  r.row("one scroll of the 21x11 window (80x24)", bytes_writes(td.scroll), "", "");
  r.row("  cells it changes inside / outside the window",
        std::to_string(td.scroll_inside) + " / " + std::to_string(td.scroll_outside), "", "");
  r.row("CPU waiting " + fixed(settings.idle_seconds, 0) + " s in ReadKey (ms / wake-ups)",
        fixed(td.idle_readkey.cpu_ms, 3) + " / " + std::to_string(td.idle_readkey.wakeups), "", "");
  add_resize_rows(r, rs);
  add_plain_rows(r, plain, settings);
  r.print();
  if (settings.show_bytes) {
    const std::pair<const char*, const Output*> pieces[] = {
        {"termdemo first screen", &ours.first_screen},
        {"termdemo menu pass", &ours.pass},
        {"curses menu first screen", &theirs.first_screen},
        {"curses menu pass", &theirs.pass},
        {"termdemo menu pass in light blue", &td.colour_pass},
        {"termdemo option 1 after its key", &td.option1_key},
        {"termdemo option 7 to first prompt", &td.option7[0]},
        {"termdemo option 7 to second prompt", &td.option7[1]},
        {"termdemo option 7 to next menu", &td.option7[2]},
        {"termdemo scroll of the 21x11 window", &td.scroll},
        {"termdemo redraw after a continue", &rs.after_continue},
        {"termdemo redraw after a resize to 60x20", &rs.after_shrink},
        {"termdemo redraw after a resize to 80x25", &rs.after_grow},
    };
    for (const auto& [name, output] : pieces) {
      std::printf("\n%s (%ld bytes):\n%s\n", name, output->bytes,
                  termtest::escaped(output->data).c_str());
    }
  }

  Json j;
  j.string("term", kTerm);
  j.begin("termdemo");
  j.output("first_screen", ours.first_screen);
  j.output("echo_of_one_key", ours.echo);
  j.output("menu_pass", ours.pass);
  j.integer("menu_pass_sgr", pass_controls.sgr);
  j.integer("menu_pass_moves", pass_controls.moves);
  j.number("time_to_first_menu_ms_median", t_ours);
  j.cpu("idle_at_prompt", ours.idle_prompt);
  j.cpu("idle_in_readkey", td.idle_readkey);
  j.integer("peak_rss_kib", ours.peak_rss_kib);
  j.output("menu_pass_in_colour", td.colour_pass);
  j.integer("menu_pass_in_colour_sgr", colour_controls.sgr);
  j.output("option_1_after_key", td.option1_key);
  j.output("option_7_to_first_prompt", td.option7[0]);
  j.output("option_7_to_second_prompt", td.option7[1]);
  j.output("option_7_to_next_menu", td.option7[2]);
  j.begin("option_7");
  j.integer("bytes", option7_bytes);
  j.integer("writes", option7_writes);
  j.end();
  j.output("window_scroll", td.scroll);
  j.integer("window_scroll_cells_inside", td.scroll_inside);
  j.integer("window_scroll_cells_outside", td.scroll_outside);
  add_resize_json(j, rs);
  j.end();
  j.begin("curses_menu");
  j.output("first_screen", theirs.first_screen);
  j.output("echo_of_one_key", theirs.echo);
  j.output("menu_pass", theirs.pass);
  j.integer("menu_pass_sgr", curses_controls.sgr);
  j.integer("menu_pass_moves", curses_controls.moves);
  j.number("time_to_first_menu_ms_median", t_theirs);
  j.cpu("idle_at_prompt", theirs.idle_prompt);
  j.integer("peak_rss_kib", theirs.peak_rss_kib);
  j.end();
  j.begin("ratios_termdemo_to_curses");
  j.number("first_screen_bytes", static_cast<double>(ours.first_screen.bytes) /
                                     static_cast<double>(theirs.first_screen.bytes));
  j.number("menu_pass_bytes",
           static_cast<double>(ours.pass.bytes) / static_cast<double>(theirs.pass.bytes));
  j.number("menu_pass_writes",
           static_cast<double>(ours.pass.writes) / static_cast<double>(theirs.pass.writes));
  j.number("time_to_first_menu", t_ours / t_theirs);
  j.number("peak_rss",
           static_cast<double>(ours.peak_rss_kib) / static_cast<double>(theirs.peak_rss_kib));
  j.end();
  j.begin("least_menu_pass");
  j.integer("texts", least.texts);
  j.integer("line_ends", least.line_ends);
  j.integer("clear", least.clear);
  j.integer("enter_echo", least.enter_echo);
  j.integer("total", least.pass());
  j.number("termdemo_over_least",
           static_cast<double>(ours.pass.bytes) / static_cast<double>(least.pass()));
  j.end();
  j.begin("plain_text");
  j.integer("passes", plain.passes);
  j.integer("bytes", plain.bytes);
  j.boolean("same_bytes_as_floors", plain.same_bytes);
  const char* names[3] = {"termdemo", "floor", "floor_by_line"};
  for (int p = 0; p < 3; ++p) {
    j.begin(names[p]);
    j.number("us_per_pass", plain.per_pass_us(plain.ms[p]));
    j.number("cpu_us_per_pass", plain.per_pass_us(plain.cpu_ms[p]));
    j.integer("peak_rss_kib", plain.rss_kib[p]);
    j.end();
  }
  j.number("ratio_to_floor", plain.per_pass_us(plain.ms[0]) / plain.per_pass_us(plain.ms[1]));
  j.number("ratio_to_floor_by_line",
           plain.per_pass_us(plain.ms[0]) / plain.per_pass_us(plain.ms[2]));
  j.end();
  const std::string json = j.text();
  if (!settings.json_path.empty()) {
    std::ofstream out(settings.json_path);
    out << json;
    if (!out) fail("writing " + settings.json_path);
  }
  return plain.same_bytes ? 0 : 1;
}

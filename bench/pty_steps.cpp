// The bench's steps on a pseudo-terminal: marks in the output, CPU use from the
// scheduler, waits that fail the bench, and the kinds of control sequence in a piece.
#include <sys/types.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_util.hpp"
#include "figures.hpp"
#include "support/status.hpp"
#include "termdemo_screen.hpp"

namespace benchfigures {

using benchutil::fail;
using termtest::milliseconds;
using termtest::Position;
using termtest::PtyOptions;
using termtest::termdemo::at_fresh_prompt;
using termtest::termdemo::kMenu;

void require(const termtest::Outcome& result, const std::string& step) {
  if (!result) fail(step + ": " + result.message());
}

namespace {

// Lets output that is still on its way arrive, so the counts below are complete.
void settle(PtySession& pty) {
  pty.pump(milliseconds(50));
}

}  // namespace

// Settles before it reads the counters, so output still arriving counts towards the step before
// the mark, not the one after.
Mark mark(PtySession& pty) {
  settle(pty);
  const auto writes = pty.write_calls();
  if (!writes) fail("the program's write count is not readable");
  return {pty.bytes_received(), *writes};
}

// Takes a second mark, which settles too, and subtracts: marks of 1000 and 1490 bytes give 490.
Output since(PtySession& pty, const Mark& from) {
  const Mark to = mark(pty);
  return {static_cast<long>(to.bytes - from.bytes), to.writes - from.writes,
          pty.output_since(from.bytes)};
}

CpuUse operator-(const CpuUse& after, const CpuUse& before) {
  return {after.cpu_ms - before.cpu_ms, after.wakeups - before.wakeups, after.ticks - before.ticks};
}

// Joins two sources: schedstat gives nanoseconds on the CPU and the number of time slices, stat
// gives clock ticks. The counters run from the process's start, so a step's use is the difference
// of two readings.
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
  // The command name stands in parentheses and may itself hold spaces or ')', so the split starts
  // two characters after the last ')', at the state.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields from the state on: utime and stime are the 12th and 13th after it.
  for (int i = 1; fields >> field; ++i) {
    // The state counts as 1 here, so utime, field 14 of the whole line, is reached at i == 12.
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

// The old menu may still show a fresh prompt, so the first menu line must also have arrived after
// `from`; take that mark before sending the key.
void wait_next_menu(PtySession& pty, const Mark& from, const std::string& what) {
  require(pty.wait_for(what,
                       [&] {
                         return pty.output_since(from.bytes).find(kMenu.front()) !=
                                    std::string::npos &&
                                at_fresh_prompt(pty);
                       }),
          what);
}

bool menu_in_window_since(PtySession& pty, const Mark& from) {
  // The window is 21 columns wide: the last menu line's first row.
  return pty.output_since(from.bytes).find(kMenu.back().substr(0, 21)) != std::string::npos &&
         pty.cursor() == Position{30, 20};
}

// Walks the bytes once, counting a whole escape sequence as one: ESC [ 1 ; 3 1 m adds one to sgr
// and nothing to text. Text is counted in bytes, so a two-byte UTF-8 character adds two.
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
      // A sequence cut off by the end of the piece has no final byte; the 0 sends it to `other`.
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

}  // namespace benchfigures

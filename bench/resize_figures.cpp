// termdemo's screen drawn again: after a continue, after resizes, under a storm of them,
// and a silent terminal resized all through start-up.
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>

#include "figures.hpp"
#include "termdemo_screen.hpp"

namespace benchfigures {

using termtest::kPromptRow;
using termtest::milliseconds;
using termtest::Position;
using termtest::PtyOptions;
using termtest::termdemo::kRedraw;
using Clock = std::chrono::steady_clock;

namespace {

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

// Every cell of `now` and its cursor as in `before`, which may be larger.
bool same_cells(const termtest::VtScreen& now, const termtest::VtScreen& before) {
  for (int row = 1; row <= now.rows(); ++row) {
    for (int col = 1; col <= now.cols(); ++col) {
      if (now.cell(col, row) != before.cell(col, row)) return false;
    }
  }
  return now.cursor() == before.cursor();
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

}  // namespace

ResizeFigures resizes(const Settings& settings) {
  ResizeFigures f;
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  const auto before = pty.replay(mark(pty).bytes);
  f.after_continue = redraw_after(
      pty, [&] { pty.kill(SIGCONT); }, "the screen drawn again after a continue");
  f.exact_after_continue = same_cells(pty.screen(), *before);
  f.after_shrink = redraw_after(
      pty, [&] { pty.resize(60, 20); }, "the screen drawn again at 60x20");
  f.exact_after_shrink = same_cells(pty.screen(), *before);
  f.after_grow = redraw_after(
      pty, [&] { pty.resize(80, 25); }, "the screen drawn again at 80x25");
  f.exact_after_grow = same_cells(pty.screen(), *before);
  wait_fresh_prompt(pty, "the menu at 80x25 again");
  resize_storm(pty, f, 1000);
  end_with_0(pty);
  f.silent_start_ms = silent_start_in_storm(settings);
  return f;
}

}  // namespace benchfigures

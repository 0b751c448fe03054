/*
 * Judges a run's figures against a fixed table of limits. A goal names its figure by a dotted path
 * into the run's JSON; its kind decides how the wanted text is worded and how the figure is
 * weighed. Judging first drops goals whose top-level part is absent, then marks goals with an
 * absent figure as not met, and weighs the rest, so the weighing may rely on its paths being
 * there. The verdicts keep the table's order and feed both the printed table and the overall pass
 * or fail.
 */
#include "goals.hpp"

#include <algorithm>
#include <iterator>
#include <optional>

#include "names.hpp"
#include "tables.hpp"

namespace benchreport {

namespace {

using benchjson::Value;
using benchstats::describe;
using benchstats::fixed;

// Selects the wording in wanted() and the test in weigh(); a new kind needs a case in both
// switches.
enum class Kind {
  kRatio,   // a spread of run-by-run ratios: its median at most the limit
  kCount,   // a count (instructions): at most the limit
  kAtMost,  // a figure with decimals: at most the limit
  kShare,   // one figure over another's: at most the limit
  kSame,    // yes-or-no figures (one, or two with path_2): yes
  kAllYes,  // an object of yes-or-no figures: every one yes
  kOutput,  // bytes and writes of a piece of output: exactly the limit and limit_2
  kIdle,    // two CPU uses: no time and no wake-up in either
};

// An unused text field is "", not null: the code reads the first character of path_2 and if_none
// to see whether they are set.
struct Goal {
  const char* figure;
  Kind kind;
  const char* path;    // the figure in the JSON, its program's name included
  const char* path_2;  // kShare: the divisor; kSame: a second figure; kIdle: the second use
  double limit;
  double limit_2;
  const char* against;  // what the ratio compares with, in the wanted text
  const char* if_none;  // the measured text when its program or figure was not there
};

// Shown as the measured text of a goal that then counts as not met.
constexpr const char* kNoStatic = "not measured (no --static-termdemo)";
constexpr const char* kNoValgrind = "not measured (no valgrind, or --no-callgrind)";
constexpr const char* kNoRedraw = "not measured (no bench/redraw_cells, or no valgrind)";

// The goals, in the order they are printed.
constexpr Goal kGoals[] = {
    {"text in a window: bytes sent per byte written", Kind::kAtMost,
     "window_text.bytes_per_byte_written", "", 1.5, 0, "", ""},
    {"text in a window: the screen at the wait as written", Kind::kSame,
     "window_text.screen_as_written", "", 0, 0, "", ""},
    {"large terminals: a paste at the menu, 1000x1000", Kind::kShare, "paste.1000x1000.bytes",
     "paste.255x255.bytes", 1.1, 0, "the bytes on 255x255", ""},
    {"large terminals: the screen after the paste, both sizes", Kind::kSame,
     "paste.255x255.screen_as_typed", "paste.1000x1000.screen_as_typed", 0, 0, "", ""},
    {"redraws: instructions a cell, 80x25", Kind::kAtMost, "redraw.80x25.instructions_per_cell", "",
     50, 0, "", kNoRedraw},
    {"redraws: instructions a cell, 255x255", Kind::kAtMost, "redraw.255x255.instructions_per_cell",
     "", 50, 0, "", kNoRedraw},
    {"redraws: every cell shown, both sizes", Kind::kSame, "redraw.80x25.every_cell_shown",
     "redraw.255x255.every_cell_shown", 0, 0, "", kNoRedraw},
    {"long line: peak memory over the line", Kind::kAtMost, "long_line.termdemo.peak_over_line", "",
     1.25, 0, "", ""},
    {"long line: time", Kind::kRatio, "long_line.termdemo.to_getline_loop", "", 1.5, 0,
     "a getline loop", ""},
    {"plain path, instructions a pass", Kind::kCount, "plain_text.termdemo.instructions_per_pass",
     "", 2100, 0, "", kNoValgrind},
    {"plain path, instructions a pass", Kind::kShare, "plain_text.termdemo.instructions_per_pass",
     "plain_text.getline/fputs loop.instructions_per_pass", 1.1, 0, "the getline/fputs loop's",
     kNoValgrind},
    {"plain path, the same bytes as the floors", Kind::kSame, "plain_text.same_bytes", "", 0, 0, "",
     ""},
    {"plain path, the same output as the earlier build (bench/compare-output)", Kind::kSame,
     "compare_output.same", "", 0, 0, "", ""},
    {"start-up, the normal build", Kind::kRatio,
     "terminal.termdemo.time_to_first_menu_to_asking_floor", "", 1.1, 0, "the asking floor", ""},
    {"start-up, the normal build", Kind::kRatio, "terminal.termdemo.time_to_first_menu_to_curses",
     "", 0.9, 0, "the curses menu", ""},
    {"start-up, the static PIE", Kind::kRatio,
     "terminal.termdemo, static PIE.time_to_first_menu_to_asking_floor_static_pie", "", 1.0, 0,
     "the asking floor's static PIE", kNoStatic},
    {"peak memory at the prompt, normal build", Kind::kShare, "terminal.termdemo.peak_rss_kib",
     "terminal.curses menu.peak_rss_kib", 0.9, 0, "the curses menu", ""},
    {"kept: a menu pass", Kind::kOutput, "terminal.termdemo.menu_pass", "", 490, 1, "", ""},
    {"kept: the echo of a key", Kind::kOutput, "terminal.termdemo.echo_of_one_key", "", 1, 1, "",
     ""},
    {"kept: CPU while waiting at the prompt and in ReadKey", Kind::kIdle,
     "terminal.termdemo.idle_at_prompt", "terminal.termdemo.idle_in_readkey", 0, 0, "", ""},
    {"kept: key echo within one pty round trip", Kind::kRatio, "terminal.termdemo.echo_to_floor",
     "", 1.5, 0, "the floor's echo", ""},
    {"kept: the screen drawn again exactly after a continue and resizes", Kind::kAllYes,
     "terminal.termdemo.redraw_exact", "", 0, 0, "", ""},
};

// 1.5, 1.25, 1.0: no trailing zeros after the first decimal.
std::string short_limit(double limit) {
  // Two decimals first, then trimming: 1.50 becomes 1.5, while 1.00 stops at 1.0 because the zero
  // after the point is kept.
  std::string text = fixed(limit, 2);
  while (text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  return text;
}

// 120,000.
std::string with_commas(double limit) {
  const std::string digits = std::to_string(static_cast<long>(limit));
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the number of digits left is a multiple of three: for 2100, at i == 1
    // three are left, giving 2,100.
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::string wanted(const Goal& g) {
  switch (g.kind) {
    case Kind::kRatio:
    case Kind::kShare:
      return "<= " + short_limit(g.limit) + "x " + g.against;
    case Kind::kCount:
      return "<= " + with_commas(g.limit);
    case Kind::kAtMost:
      // A whole limit prints without decimals, 50 as "50"; 1.25 keeps its own.
      return "<= " +
             (g.limit == static_cast<long>(g.limit) ? with_commas(g.limit) : short_limit(g.limit));
    case Kind::kSame:
    case Kind::kAllYes:
      return "yes";
    case Kind::kOutput:
      return with_commas(g.limit) + " B in " + with_commas(g.limit_2) + " write" +
             (g.limit_2 == 1 ? "" : "s");
    case Kind::kIdle:
      return "0 ms, 0 wake-ups";
  }
  return {};
}

// A missing value or one that is not a boolean counts as no.
bool yes_at(const Value& p, const std::string& path) {
  const Value* at = p.at_path(path);
  return at != nullptr && at->boolean().value_or(false);
}

// The measured text and whether the goal is met, for a goal whose figures are there.
void weigh(const Goal& g, const Value& p, Verdict& v) {
  const std::string path = g.path;
  // Read for all kinds, but used by kCount, kAtMost and kShare alone.
  const double n = number_at(p, path);
  switch (g.kind) {
    case Kind::kRatio: {
      const benchstats::Spread r = spread_at(p, path);
      v.measured = describe(r) + "x";
      // An empty spread is never met; otherwise the median decides, so a few slow runs do not miss
      // the goal by themselves.
      v.met = r.count > 0 && r.median <= g.limit;
      return;
    }
    case Kind::kCount:
      v.measured = fixed(n, 0);
      v.met = n <= g.limit;
      return;
    case Kind::kAtMost:
      v.measured = fixed(n);
      v.met = n <= g.limit;
      return;
    case Kind::kShare: {
      // With 105 over 100 the share is 1.05, met under a limit of 1.1. A zero divisor gives
      // infinity or NaN, and neither passes the comparison.
      const double share = n / number_at(p, g.path_2);
      v.measured = fixed(share) + "x";
      v.met = share <= g.limit;
      return;
    }
    case Kind::kSame:
      // With an empty path_2 one yes is enough; otherwise both figures must say yes.
      v.met = yes_at(p, path) && (*g.path_2 == '\0' || yes_at(p, g.path_2));
      v.measured = v.met ? "yes" : "NO";
      return;
    case Kind::kAllYes: {
      std::string missed;
      // Relies on judged() having found the path. Names that are not yes are gathered, so two
      // misses read "NO: a, b".
      for (const auto& [name, value] : p.at_path(path)->members()) {
        if (!value.boolean().value_or(false)) missed += (missed.empty() ? "NO: " : ", ") + name;
      }
      v.met = missed.empty();
      v.measured = v.met ? "yes" : missed;
      return;
    }
    case Kind::kOutput:
      v.measured = bytes_writes_at(p, path);
      // Exact on both counts: 489 bytes miss a limit of 490 just as 491 do.
      v.met =
          number_at(p, path + ".bytes") == g.limit && number_at(p, path + ".writes") == g.limit_2;
      return;
    case Kind::kIdle: {
      // CPU time and wake-ups must both be exactly zero, in both uses; ticks are not judged.
      const auto still = [&](const std::string& use) {
        return number_at(p, use + ".cpu_ms") == 0 && number_at(p, use + ".wakeups") == 0;
      };
      v.measured = cpu_at(p, path) + ", " + cpu_at(p, g.path_2);
      v.met = still(path) && still(g.path_2);
      return;
    }
  }
}

// The verdict starts as not met, and a missing figure leaves it so: a listed goal that was not
// measured fails --check. The test on both paths also covers weigh(), which follows them without a
// check of its own.
Verdict judged(const Goal& g, const Value& p) {
  Verdict v{g.figure, wanted(g), "", false};
  if (p.at_path(g.path) == nullptr || (*g.path_2 != '\0' && p.at_path(g.path_2) == nullptr)) {
    v.measured = *g.if_none != '\0' ? g.if_none : "not measured";
  } else {
    weigh(g, p, v);
  }
  return v;
}

}  // namespace

std::vector<Verdict> judge(const Value& program) {
  std::vector<Verdict> verdicts;
  for (const Goal& g : kGoals) {
    const std::string path = g.path;
    // The part is the path up to its first dot, "terminal" for "terminal.termdemo.menu_pass".
    // Without it the goal is left out, so a run of the plain-text path alone is not failed for
    // terminal goals.
    if (program.find(path.substr(0, path.find('.'))) == nullptr) continue;
    verdicts.push_back(judged(g, program));
  }
  return verdicts;
}

std::string goal_table(const std::vector<Verdict>& verdicts) {
  Table t({"goal", "wanted", "measured", "met"});
  for (const Verdict& v : verdicts) t.row({v.figure, v.wanted, v.measured, v.met ? "yes" : "NO"});
  return t.text();
}

// True for an empty list as well: goals that judge() left out do not count against the run.
bool all_met(const std::vector<Verdict>& verdicts) {
  return std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.met; });
}

}  // namespace benchreport

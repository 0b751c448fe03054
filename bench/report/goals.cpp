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

enum class Kind {
  kRatio,   // a spread of run-by-run ratios: its median at most the limit
  kCount,   // a count (instructions): at most the limit
  kShare,   // one figure over another's (peak memory): at most the limit
  kSame,    // a yes-or-no figure: yes
  kOutput,  // bytes and writes of a piece of output: exactly the limit and limit_2
  kIdle,    // two CPU uses: no time and no wake-up in either
};

struct Goal {
  const char* figure;
  Kind kind;
  const char* path;    // the figure in the JSON, its program's name included
  const char* path_2;  // kShare: the divisor; kIdle: the second use
  double limit;
  double limit_2;
  const char* against;  // what the ratio compares with, in the wanted text
  const char* if_none;  // the measured text when its program was not run
};

constexpr const char* kNoStatic = "not measured (no --static-termdemo)";

// The goals, in the order they are printed.
constexpr Goal kGoals[] = {
    {"start-up, the normal build", Kind::kRatio, "terminal.termdemo.time_to_first_menu_to_curses",
     "", 0.85, 0, "the curses menu", ""},
    {"start-up, the static PIE", Kind::kRatio,
     "terminal.termdemo, static PIE.time_to_first_menu_to_curses", "", 0.6, 0, "the curses menu",
     kNoStatic},
    {"start-up, the static PIE", Kind::kRatio,
     "terminal.termdemo, static PIE.time_to_first_menu_to_floor", "", 1.0, 0, "the floor",
     kNoStatic},
    {"start-up instructions, static", Kind::kCount,
     "terminal.termdemo, static PIE.start_up_instructions", "", 120000, 0, "", kNoStatic},
    {"peak memory at the prompt, static", Kind::kShare,
     "terminal.termdemo, static PIE.peak_rss_kib", "terminal.curses menu.peak_rss_kib", 0.6, 0,
     "the curses menu", kNoStatic},
    {"start-up instructions, normal build", Kind::kCount, "terminal.termdemo.start_up_instructions",
     "", 300000, 0, "", ""},
    {"peak memory at the prompt, normal build", Kind::kShare, "terminal.termdemo.peak_rss_kib",
     "terminal.curses menu.peak_rss_kib", 1.0, 0, "the curses menu", ""},
    {"plain path", Kind::kRatio, "plain_text.termdemo.to_getline_fputs_loop", "", 1.3, 0,
     "a getline/fputs loop", ""},
    {"plain path, instructions a pass", Kind::kCount, "plain_text.termdemo.instructions_per_pass",
     "", 3600, 0, "", ""},
    {"plain path, the same bytes as the floors", Kind::kSame, "plain_text.same_bytes", "", 0, 0, "",
     ""},
    {"kept: a menu pass", Kind::kOutput, "terminal.termdemo.menu_pass", "", 490, 1, "", ""},
    {"kept: the echo of a key", Kind::kOutput, "terminal.termdemo.echo_of_one_key", "", 1, 1, "",
     ""},
    {"kept: CPU while waiting at the prompt and in ReadKey", Kind::kIdle,
     "terminal.termdemo.idle_at_prompt", "terminal.termdemo.idle_in_readkey", 0, 0, "", ""},
    {"kept: key echo within one pty round trip", Kind::kRatio, "terminal.termdemo.echo_to_floor",
     "", 1.5, 0, "the floor's echo", ""},
};

// 0.6 and 1.0 with one decimal, 0.85 with two.
std::string short_limit(double limit) {
  std::string text = fixed(limit, 2);
  if (text.back() == '0') text.pop_back();
  return text;
}

// 120,000.
std::string with_commas(double limit) {
  const std::string digits = std::to_string(static_cast<long>(limit));
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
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
    case Kind::kSame:
      return "yes";
    case Kind::kOutput:
      return with_commas(g.limit) + " B in " + with_commas(g.limit_2) + " write" +
             (g.limit_2 == 1 ? "" : "s");
    case Kind::kIdle:
      return "0 ms, 0 wake-ups";
  }
  return {};
}

// The program's part of a path: "terminal.termdemo, static PIE".
bool program_ran(const Value& p, const std::string& path) {
  const std::size_t part = path.find('.');
  const std::size_t program = path.find('.', part + 1);
  return program == std::string::npos || p.at_path(path.substr(0, program)) != nullptr;
}

// The measured text and whether the goal is met, for a goal whose programs ran.
void weigh(const Goal& g, const Value& p, Verdict& v) {
  const std::string path = g.path;
  const double n = number_at(p, path);
  switch (g.kind) {
    case Kind::kRatio: {
      const benchstats::Spread r = spread_at(p, path);
      v.measured = describe(r) + "x";
      v.met = r.count > 0 && r.median <= g.limit;
      return;
    }
    case Kind::kCount:
      v.measured = p.at_path(path) == nullptr ? "not measured (no valgrind)" : fixed(n, 0);
      v.met = p.at_path(path) != nullptr && n <= g.limit;
      return;
    case Kind::kShare:
      v.measured = fixed(n / number_at(p, g.path_2)) + "x";
      v.met = n / number_at(p, g.path_2) <= g.limit;
      return;
    case Kind::kSame:
      v.met = p.at_path(path) != nullptr && p.at_path(path)->boolean().value_or(false);
      v.measured = v.met ? "yes" : "NO";
      return;
    case Kind::kOutput:
      v.measured = bytes_writes_at(p, path);
      v.met =
          number_at(p, path + ".bytes") == g.limit && number_at(p, path + ".writes") == g.limit_2;
      return;
    case Kind::kIdle: {
      const auto still = [&](const std::string& use) {
        return number_at(p, use + ".cpu_ms") == 0 && number_at(p, use + ".wakeups") == 0;
      };
      v.measured = cpu_at(p, path) + ", " + cpu_at(p, g.path_2);
      v.met = still(path) && still(g.path_2);
      return;
    }
  }
}

Verdict judged(const Goal& g, const Value& p) {
  Verdict v{g.figure, wanted(g), "", false};
  if (!program_ran(p, g.path) || (*g.path_2 != '\0' && !program_ran(p, g.path_2))) {
    v.measured = g.if_none;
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

bool all_met(const std::vector<Verdict>& verdicts) {
  return std::all_of(verdicts.begin(), verdicts.end(), [](const Verdict& v) { return v.met; });
}

}  // namespace benchreport

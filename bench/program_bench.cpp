// Whole-program figures: termdemo on a pseudo-terminal read back through libvterm, next to
// the same menu job on a curses library and floor programs in C, measured in the same run
// and taken in turn; its builds linked three ways side by side; the costs that grow with
// the work; its plain-text path next to floor programs; instruction counts from callgrind.
// Prints tables, the goals and whether each is met, and JSON to a file. With --check it
// fails when a goal is missed.
//
// Usage: program_bench [--json FILE] [--runs N] [--plain-runs N] [--lines N] [--quick]
//                      [--echo-keys N] [--callgrind-lines N] [--no-callgrind] [--check]
//                      [--termdemo PATH] [--static-termdemo PATH] [--shared-termdemo PATH]
//                      [--plain-only] [--show-bytes] [--window-lines N]
//                      [--redraw-cells PATH] [--compare-with EARLIER_TERMDEMO]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench_util.hpp"
#include "figures.hpp"
#include "figures_json.hpp"
#include "goals.hpp"
#include "json_value.hpp"
#include "names.hpp"
#include "settings.hpp"
#include "support/escaped.hpp"
#include "tables.hpp"

namespace {

using benchfigures::Json;
using benchfigures::Measured;
using benchfigures::Output;
using benchsettings::Settings;
using benchutil::fail;

void show_bytes(const Measured& m) {
  const std::pair<const char*, const Output*> pieces[] = {
      {"termdemo first screen", &m.session(benchnames::kNormal).first_screen},
      {"termdemo menu pass", &m.session(benchnames::kNormal).pass},
      {"curses menu first screen", &m.session(benchnames::kCurses).first_screen},
      {"curses menu pass", &m.session(benchnames::kCurses).pass},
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
    s.window_lines = 20000;
    s.long_line_runs = 3;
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
    } else if (arg == "--window-lines") {
      s.window_lines = std::stol(value());
    } else if (arg == "--compare-with") {
      s.compare_with = value();
    } else if (arg == "--redraw-cells") {
      s.redraw_cells = value();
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

void write_json(const std::string& path, const std::string& json) {
  if (path.empty()) return;
  std::ofstream out(path);
  out << json;
  if (!out) fail("writing " + path);
}

// The figures read back as the tables and the goals read them: what is printed is what
// bench/results.json holds.
benchjson::Value read_back(const Json& j) {
  auto value = benchjson::Value::parse(j.text());
  if (!value) fail("the figures' JSON does not read back");
  return std::move(*value);
}

// bench/compare-output between an earlier build and this one, when one was named.
void compare_output(Json& j, const Settings& settings) {
  if (settings.compare_with.empty()) return;
  const std::string command = std::string("'") + COMPARE_OUTPUT_PATH + "' '" +
                              settings.compare_with + "' '" + settings.termdemo + "' 2>&1";
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) fail("running bench/compare-output");
  std::string said;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) said.append(buffer, n);
  const int status = pclose(out);
  // Its last line: "compare-output: 401 inputs, 0 differ".
  long inputs = 0, differ = 0;
  const std::size_t at = said.rfind("compare-output: ");
  if (at == std::string::npos ||
      std::sscanf(said.c_str() + at, "compare-output: %ld inputs, %ld differ", &inputs, &differ) !=
          2) {
    fail("bench/compare-output said: " + said);
  }
  j.begin("compare_output");
  j.string("earlier_build", settings.compare_with);
  j.integer("inputs", inputs);
  j.integer("differ", differ);
  j.boolean("same", status == 0 && differ == 0);
  j.end();
}

// Only the plain-text path, with its goals.
int plain_only(const Settings& settings) {
  const benchplain::Figures plain = benchfigures::measure_plain(settings);
  Json j;
  benchfigures::json_settings(j, settings);
  benchfigures::json_plain(j, plain);
  compare_output(j, settings);
  const benchjson::Value figures = read_back(j);
  std::fputs(benchreport::plain_table(figures).c_str(), stdout);
  const auto verdicts = benchreport::judge(figures);
  std::fputs(benchreport::goal_table(verdicts).c_str(), stdout);
  return plain.same_bytes && (!settings.check || benchreport::all_met(verdicts)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  setenv("TERM", benchnames::kTerm, 1);
  if (settings.plain_only) return plain_only(settings);
  const Measured m = benchfigures::measure(settings);
  Json j;
  j.string("term", benchnames::kTerm);
  benchfigures::json_settings(j, settings);
  benchfigures::json_terminal(j, m);
  benchfigures::json_growth(j, m.growth);
  benchfigures::json_plain(j, m.plain);
  compare_output(j, settings);
  const benchjson::Value figures = read_back(j);
  std::fputs(benchreport::figure_tables(figures).c_str(), stdout);
  if (settings.show_bytes) show_bytes(m);
  const auto verdicts = benchreport::judge(figures);
  std::fputs(benchreport::goal_table(verdicts).c_str(), stdout);
  benchfigures::json_goals(j, verdicts);
  write_json(settings.json_path, j.text());
  if (settings.check && !benchreport::all_met(verdicts)) {
    std::printf("goals missed: see the table above\n");
    return 1;
  }
  return m.plain.same_bytes ? 0 : 1;
}

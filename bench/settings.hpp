#pragma once
// What program_bench measures and how long, from its command line.
#include <string>

namespace benchsettings {

struct Settings {
  std::string json_path;
  int runs = 51;                // start-up timings per program
  int plain_runs = 11;          // plain-text runs per program
  int lines = 200000;           // non-matching lines in the plain-text input
  int echo_keys = 40;           // keys typed to each program for the echo times
  int callgrind_lines = 20000;  // lines of the plain-text input under callgrind
  bool callgrind = true;
  long window_lines = 1'000'000;      // lines bench/window_text writes into its window
  int paste_keys = 64'000;            // keys pasted at the menu
  long long_line_bytes = 100L << 20;  // the long line, without its line end
  int long_line_runs = 5;
  // bench/redraw_cells, when it is built.
  std::string redraw_cells;
  // An earlier build whose output bench/compare-output compares with this one's.
  std::string compare_with;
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

}  // namespace benchsettings

#pragma once
// The plain-text path, measured: each program reads the same file of non-matching lines
// and "0" and writes its menus to /dev/null, the programs taken in turn run by run. Their
// outputs must be the same bytes. Instruction counts come from callgrind when it is there.
#include <optional>
#include <string>
#include <vector>

#include "stats.hpp"

namespace benchplain {

struct Program {
  std::string name;
  std::vector<std::string> command;
};

struct Options {
  int lines = 200000;           // non-matching lines before the "0"
  int runs = 7;                 // timed runs of each program
  int callgrind_lines = 20000;  // lines of the input for the instruction counts
  bool callgrind = true;
};

struct Figures {
  long passes = 0;
  long bytes = 0;
  bool same_bytes = false;
  std::vector<Program> programs;
  // Per program: each run's wall-clock and CPU milliseconds, the peak resident set, and
  // instructions per pass (the whole run's minus a run of "0" alone, over the lines).
  std::vector<std::vector<double>> wall_ms, cpu_ms;
  std::vector<long> rss_kib;
  std::vector<std::optional<double>> instructions_per_pass;

  std::size_t index(const std::string& name) const;
  benchstats::Spread us_per_pass(std::size_t program) const;
  benchstats::Spread cpu_us_per_pass(std::size_t program) const;
  // Run by run, program a's time over program b's.
  benchstats::Spread ratio(std::size_t a, std::size_t b) const;
};

Figures measure(const std::vector<Program>& programs, const Options& options);

// One run of `command` from the file `input` to the file `output`, which must end with 0;
// with `peak_memory`, its peak resident set read just before it ends.
struct Run {
  double wall_ms = 0;
  double cpu_ms = 0;
  long peak_rss_kib = 0;
};
Run run(const std::vector<std::string>& command, const std::string& input,
        const std::string& output, bool peak_memory);

// Instructions of a whole run with "0" as the only input line, for start-up figures.
std::optional<long> start_up_instructions(const std::vector<std::string>& command);

}  // namespace benchplain

/*
 * Runs each plain-text program as a child on one shared input file and gathers its times, peak
 * memory, output bytes and instructions per pass. The measuring goes in three steps: a traced run
 * of each program whose output is kept and compared, then timed untraced rounds, then the
 * callgrind counts. Results are appended in the order of the program list, so one index serves all
 * the per-program vectors. The start-up count can be asked for separately and shares its
 * remembered result with the per-pass figures.
 */
#include "plain_figures.hpp"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "bench_util.hpp"
#include "callgrind.hpp"
#include "process_status.hpp"
#include "support/status.hpp"

namespace benchplain {

namespace {

using benchutil::fail;
using benchutil::file_contents;
using Clock = std::chrono::steady_clock;

// The descriptors the caller opened are close-on-exec, but the copies dup2 makes at 0 and 1 are
// not, so the program keeps just those copies. A failed set-up exits with 126 and a failed exec
// with 127, which the parent sees as an ordinary non-zero exit.
pid_t start(const std::vector<std::string>& command, int in, int out, bool traced) {
  const std::vector<char*> argv = benchutil::argv_of(command);
  const pid_t child = fork();
  if (child < 0) fail("fork");
  if (child == 0) {
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    // Makes the coming exec stop the child with SIGTRAP, the stop wait_reading_peak waits for
    // first.
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) < 0) _exit(126);
    execv(argv[0], argv.data());
    // _exit, not exit: the child holds a copy of the parent's unflushed stdio buffers, which exit
    // would write a second time.
    _exit(127);
  }
  return child;
}

int wait_child(pid_t child, rusage& usage) {
  const auto status = benchutil::wait_for(child, &usage);
  if (!status) fail("wait4");
  return *status;
}

// The child stopped at its exec under ptrace is let go and stopped again at its exit, to
// read its peak resident set there: wait4's figure would count the bench's own pages the
// child had before exec.
int wait_reading_peak(pid_t child, rusage& usage, long& peak_kib) {
  // An exit here instead of a stop means that the set-up or the exec failed.
  if (!WIFSTOPPED(wait_child(child, usage))) fail("a traced program did not start");
  // Set while the child is still held at its exec; once continued, it could end before the option
  // took effect.
  ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
  ptrace(PTRACE_CONT, child, nullptr, nullptr);
  int stop = wait_child(child, usage);
  for (; WIFSTOPPED(stop); stop = wait_child(child, usage)) {
    long deliver = 0;
    // PTRACE_EVENT_EXIT is 6 and SIGTRAP 5, so the status is 0x6057f and shifted by 8 it is 0x605.
    // The child's memory is still mapped at this stop, so its peak can be read.
    if (stop >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      peak_kib = benchproc::peak_rss_kib(child);
    } else {
      // Any other stop is for a signal, handed on when the child continues so that it acts as it
      // would untraced. For the exit event 0 is passed, and no SIGTRAP is delivered.
      deliver = WSTOPSIG(stop);
    }
    ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(deliver));
  }
  return stop;
}

}  // namespace

Run run(const std::vector<std::string>& command, const std::string& input,
        const std::string& output, bool peak_memory) {
  const int in = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0) fail("opening the plain-text files");
  // Started before the fork, so the wall time includes creating the process and its exec, and the
  // ptrace stops too when the peak is read.
  const auto begin = Clock::now();
  const pid_t child = start(command, in, out, peak_memory);
  rusage usage{};
  Run result;
  const int status =
      peak_memory ? wait_reading_peak(child, usage, result.peak_rss_kib) : wait_child(child, usage);
  result.wall_ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  close(in);
  close(out);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail(command.front() + " " + testsupport::describe_status(status));
  }
  // 1 s and 250000 us give 1000 + 250 = 1250 ms.
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  result.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  return result;
}

namespace {

void write_input(const std::string& path, int lines) {
  std::ofstream file(path, std::ios::binary);
  for (int i = 0; i < lines; ++i) file << "x\n";
  file << "0\n";
}

// A scratch directory with the inputs, removed again.
class Inputs {
 public:
  explicit Inputs(const Options& options) {
    // A writable array, because mkdtemp replaces the X's in place.
    char dir_template[] = "/tmp/termdemo-bench-XXXXXX";
    if (mkdtemp(dir_template) == nullptr) fail("mkdtemp");
    dir = dir_template;
    write_input(lines(), options.lines);
    write_input(zero(), 0);
    write_input(callgrind_lines(), options.callgrind_lines);
  }
  ~Inputs() {
    // The output file exists only if a run wrote it; a failed remove is ignored. All four must be
    // gone before rmdir, which removes only an empty directory.
    for (const std::string& path : {lines(), zero(), callgrind_lines(), out()}) {
      std::remove(path.c_str());
    }
    rmdir(dir.c_str());
  }
  Inputs(const Inputs&) = delete;
  Inputs& operator=(const Inputs&) = delete;
  std::string lines() const { return dir + "/lines"; }
  std::string zero() const { return dir + "/zero"; }
  std::string callgrind_lines() const { return dir + "/callgrind-lines"; }
  std::string out() const { return dir + "/out"; }
  std::string dir;
};

// A run of "0" alone, counted once for each command: the start-up figures and the figures
// a pass both take it.
std::optional<long> zero_instructions(const std::vector<std::string>& command,
                                      const Inputs& inputs) {
  // The command alone is key enough: the zero file holds the same "0" line in every Inputs,
  // whatever its path. An absent count is remembered too, so it is not tried again.
  static std::map<std::vector<std::string>, std::optional<long>> counted;
  const auto known = counted.find(command);
  if (known != counted.end()) return known->second;
  return counted[command] = benchcallgrind::instructions(command, inputs.zero());
}

// The lines given must be the number written to the callgrind input. With 20000 lines that run
// makes 20001 passes and the run of "0" makes one, so the difference is 20000 passes without the
// start-up: counts of 40150000 and 150000 give 2000 a pass.
std::optional<double> per_pass(const std::vector<std::string>& command, const Inputs& inputs,
                               int lines) {
  const auto none = zero_instructions(command, inputs);
  const auto many = benchcallgrind::instructions(command, inputs.callgrind_lines());
  if (!none || !many || lines <= 0) return std::nullopt;
  return static_cast<double>(*many - *none) / lines;
}

// Each program once with its peak memory read, its output compared with the first's.
void first_runs(Figures& f, const Inputs& inputs) {
  std::string first;
  f.same_bytes = true;
  for (std::size_t p = 0; p < f.programs.size(); ++p) {
    f.rss_kib.push_back(
        run(f.programs[p].command, inputs.lines(), inputs.out(), true).peak_rss_kib);
    // Read before the next run, which truncates the same file.
    const std::string bytes = file_contents(inputs.out());
    if (p == 0) first = bytes;
    if (bytes != first) f.same_bytes = false;
  }
  f.bytes = static_cast<long>(first.size());
}

}  // namespace

std::size_t Figures::index(const std::string& name) const {
  for (std::size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].name == name) return p;
  }
  fail("no plain-text program named " + name);
}

// With 200000 lines there are 200001 passes, so a run of 800 ms comes to about 4 us a pass.
benchstats::Spread Figures::us_per_pass(std::size_t program) const {
  std::vector<double> us;
  for (const double ms : wall_ms[program]) us.push_back(ms * 1e3 / static_cast<double>(passes));
  return benchstats::spread_of(us);
}

benchstats::Spread Figures::cpu_us_per_pass(std::size_t program) const {
  std::vector<double> us;
  for (const double ms : cpu_ms[program]) us.push_back(ms * 1e3 / static_cast<double>(passes));
  return benchstats::spread_of(us);
}

// Entry i of both vectors comes from the same round, so each quotient compares runs made close
// together in time.
benchstats::Spread Figures::ratio(std::size_t a, std::size_t b) const {
  return benchstats::ratio_spread(wall_ms[a], wall_ms[b]);
}

Figures measure(const std::vector<Program>& programs, const Options& options) {
  Figures f;
  f.programs = programs;
  // The line "0" has a pass of its own, since the menu is written before each read.
  f.passes = options.lines + 1L;
  const Inputs inputs(options);
  first_runs(f, inputs);
  f.wall_ms.resize(programs.size());
  f.cpu_ms.resize(programs.size());
  for (int i = 0; i < options.runs; ++i) {
    // Alternated, so a change in the machine's load falls on all of them.
    for (std::size_t p = 0; p < programs.size(); ++p) {
      // Untraced, so no ptrace stops enter the times, and to /dev/null, so no file writing does.
      const Run r = run(programs[p].command, inputs.lines(), "/dev/null", false);
      f.wall_ms[p].push_back(r.wall_ms);
      f.cpu_ms[p].push_back(r.cpu_ms);
    }
  }
  const bool callgrind = options.callgrind && benchcallgrind::available();
  for (const Program& program : programs) {
    // An entry is added even without a count, to keep the indices in step with the programs.
    f.instructions_per_pass.push_back(
        callgrind ? per_pass(program.command, inputs, options.callgrind_lines) : std::nullopt);
  }
  return f;
}

std::optional<long> start_up_instructions(const std::vector<std::string>& command) {
  if (!benchcallgrind::available()) return std::nullopt;
  Options options;
  // No lines before the "0" in any of the inputs, as only the zero file is read here.
  options.lines = 0;
  options.callgrind_lines = 0;
  const Inputs inputs(options);
  return zero_instructions(command, inputs);
}

}  // namespace benchplain

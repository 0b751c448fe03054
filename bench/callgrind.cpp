/*
 * Counts a command's instructions by running it under valgrind and reading the total back from a
 * temporary log. One path forks a child whose standard streams are files named by path, with
 * valgrind's messages arriving through standard error. The other drives the command on a
 * pseudo-terminal and has valgrind write to the log itself, so its messages stay off the screen
 * being watched. Both keep the log for the length of the call and give no count when a step fails.
 */
#include "callgrind.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "bench_util.hpp"
#include "names.hpp"
#include "support/status.hpp"
#include "termdemo_screen.hpp"

namespace benchcallgrind {

namespace {

// Runs `argv` with standard input from `input`, output to `output` and valgrind's own
// messages to `log`; true when it ended with 0.
bool run(const std::vector<std::string>& argv, const std::string& input, const std::string& output,
         const std::string& log) {
  const std::vector<char*> args = benchutil::argv_of(argv);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit leaves without flushing the stdio buffers copied from the bench, which would otherwise
    // come out twice. Like any non-zero status, 126 and 127 make run return false.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  const auto status = benchutil::wait_for(child);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

bool available() {
  return std::system("valgrind --version >/dev/null 2>&1") == 0;
}

namespace {

// A file for valgrind's messages, removed again.
class Log {
 public:
  Log() {
    char path[] = "/tmp/termdemo-callgrind-XXXXXX";
    const int fd = mkstemp(path);
    if (fd >= 0) {
      // Only the name is needed, as valgrind's output is opened by path. An empty path_ marks a
      // failed creation, and the destructor then has nothing to remove.
      close(fd);
      path_ = path;
    }
  }
  ~Log() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::optional<long> collected() const {
    const std::string log = benchutil::file_contents(path_);
    const std::size_t at = log.find("Collected : ");
    if (at == std::string::npos) return std::nullopt;
    // The 12 skips the label just found, trailing space included, and strtol stops after the
    // digits: "Collected : 4500" gives 4500.
    return std::strtol(log.c_str() + at + 12, nullptr, 10);
  }

 private:
  std::string path_;
};

std::vector<std::string> valgrind(const std::string& collect) {
  std::vector<std::string> argv = {"valgrind", "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null"};
  if (!collect.empty()) argv.push_back("--toggle-collect=" + collect);
  return argv;
}

}  // namespace

std::optional<long> instructions(const std::vector<std::string>& command,
                                 const std::string& input_path, const std::string& output_path,
                                 const std::string& collect) {
  const Log log;
  if (!log.made()) return std::nullopt;
  std::vector<std::string> argv = valgrind(collect);
  argv.insert(argv.end(), command.begin(), command.end());
  if (!run(argv, input_path, output_path, log.path())) return std::nullopt;
  return log.collected();
}

std::vector<std::string> fixed_environment() {
  return {"TERM=" + std::string(benchnames::kTerm), "PATH=/usr/local/bin:/usr/bin:/bin",
          "HOME=/nonexistent"};
}

std::optional<long> instructions_on_terminal(const std::vector<std::string>& command) {
  const Log log;
  if (!log.made()) return std::nullopt;
  // The order of the words matters: env's variables first, then valgrind with its options, then
  // the command, since each program takes what follows its own options as the next one to run.
  std::vector<std::string> argv = {"/usr/bin/env", "-i"};
  for (const std::string& variable : fixed_environment()) argv.push_back(variable);
  for (const std::string& word : valgrind("")) argv.push_back(word);
  argv.push_back("--log-file=" + log.path());
  argv.insert(argv.end(), command.begin(), command.end());
  termtest::PtySession pty(argv, termtest::sized(80, 25));
  const auto menu = pty.wait_for(
      "the first menu", [&] { return termtest::termdemo::at_fresh_prompt(pty); },
      std::chrono::seconds(60));
  if (!menu) return std::nullopt;
  pty.send("0\r");
  // The log is read only after this, because valgrind reports its total when the program ends.
  if (!termtest::ends_as(pty, testsupport::exit_status(0), std::chrono::seconds(60))) {
    return std::nullopt;
  }
  return log.collected();
}

}  // namespace benchcallgrind

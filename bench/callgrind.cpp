#include "callgrind.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "bench_util.hpp"

namespace benchcallgrind {

namespace {

// Runs `argv` with standard input from `input`, output to /dev/null and valgrind's own
// messages to `log`; true when it ended with 0.
bool run(const std::vector<std::string>& argv, const std::string& input, const std::string& log) {
  const std::vector<char*> args = benchutil::argv_of(argv);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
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

std::optional<long> instructions(const std::vector<std::string>& command,
                                 const std::string& input_path) {
  char log_template[] = "/tmp/termdemo-callgrind-XXXXXX";
  const int log_fd = mkstemp(log_template);
  if (log_fd < 0) return std::nullopt;
  close(log_fd);
  std::vector<std::string> argv = {"valgrind", "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null"};
  argv.insert(argv.end(), command.begin(), command.end());
  const bool ok = run(argv, input_path, log_template);
  const std::string log = benchutil::file_contents(log_template);
  unlink(log_template);
  const std::size_t at = log.find("Collected : ");
  if (!ok || at == std::string::npos) return std::nullopt;
  return std::strtol(log.c_str() + at + 12, nullptr, 10);
}

}  // namespace benchcallgrind

#pragma once
// Runs a program under test with standard input from a file, a pipe or a pseudo-terminal
// and collects every byte it writes on standard output, and how it ended.
#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace plaintest {

struct Finished {
  std::string out;
  int status = -1;  // as waitpid reports it
};

// "exit status N", "killed by signal N" or "still running".
std::string describe_status(int status);
// The same for an exit with `code`, to compare with describe_status.
std::string exit_status(int code);

enum class OutputTo { kPipe, kFile };

struct FileRun {
  std::vector<std::string> argv;
  std::string input;  // the whole of standard input, as a regular file
  OutputTo output = OutputTo::kPipe;
  rlim_t address_space = RLIM_INFINITY;  // set in the child before exec
};

Finished run_with_file(const FileRun& run);

// A child whose standard input is a pipe the test writes to as it goes, and whose
// output is read back from a pipe.
class PipedChild {
 public:
  // `nonblocking_input`: the child's standard input is left in non-blocking mode, as a
  // careless parent might leave it.
  explicit PipedChild(const std::vector<std::string>& argv, bool nonblocking_input = false);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  void send(std::string_view bytes);
  // Reads until the output holds at least `size` bytes; false if it never does.
  bool wait_for_size(std::size_t size);
  const std::string& output() const { return out_; }
  // Closes standard input, reads to the end of output and waits for the exit.
  Finished finish();

 private:
  // One read of whatever is there within `timeout_ms`; false once output has ended.
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string out_;
};

// On a new pseudo-terminal that is the child's controlling terminal and both its standard
// input and output; the cursor-position question is answered with row 1, column 1.
// Standard input gets nothing else.
Finished run_on_terminal(const std::vector<std::string>& argv);

}  // namespace plaintest

#pragma once
// Runs a program under test with standard input from a file, a pipe or a pseudo-terminal
// and collects every byte it writes on standard output, and how it ended.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/status.hpp"

namespace plaintest {

struct Finished {
  std::string out;
  int status = -1;  // as waitpid reports it
  // The child's own use, as wait4 reports it.
  std::chrono::microseconds cpu{0};
  long max_rss_kib = 0;
};

using testsupport::describe_status;
using testsupport::exit_status;
using testsupport::killed_by_signal;

enum class OutputTo {
  kPipe,
  kFile,
  kDevFull,     // every write fails with ENOSPC
  kClosed,      // descriptor 1 is not open
  kReaderGone,  // a pipe whose reading end is closed before the child starts
};

enum class InputFrom {
  kFile,
  // A pipe that holds the input and stays open until the child has ended: no end of
  // input can end the run, only the child itself.
  kOpenPipe,
  // A new pseudo-terminal, the child's controlling terminal, on which nobody types.
  kTerminal,
};

struct FileRun {
  std::vector<std::string> argv;
  std::string input;  // the whole of standard input, as a regular file
  OutputTo output = OutputTo::kPipe;
  rlim_t address_space = RLIM_INFINITY;  // set in the child before exec
  InputFrom input_from = InputFrom::kFile;
  bool ignore_sigpipe = false;  // the child starts with SIGPIPE ignored
  // When open, standard input is this file from its start instead of `input`: a large
  // input the test need not hold, as a forked child counts the test's memory until exec.
  int input_file = -1;
};

Finished run_with_file(const FileRun& run);

// A child whose standard output is a pipe of `pipe_size` bytes, read back in pieces of
// `piece` bytes with a 1 ms pause after every `reads_per_pause` reads, so that its
// writes keep finding the pipe full.
struct SlowPipeRun {
  std::vector<std::string> argv;
  std::string input;  // standard input, as a regular file
  int pipe_size = 4096;
  bool nonblocking_output = false;  // the child's end left in non-blocking mode
  std::size_t piece = 4096;
  int reads_per_pause = 64;
};

// Each piece read goes to `take` as it arrives; `out` of the result stays empty.
Finished run_into_slow_pipe(const SlowPipeRun& run,
                            const std::function<void(std::string_view)>& take);

// Checks a stream piece by piece against runs of copies of a text, without holding
// either; whatever comes after the last run is kept in `rest`, up to a limit.
class ExpectedStream {
 public:
  struct Run {
    std::string text;
    std::size_t copies;
  };
  explicit ExpectedStream(std::vector<Run> runs) : runs_(std::move(runs)) {}
  void take(std::string_view piece);
  // Empty when every copy arrived intact; otherwise where and how the stream differs.
  std::string mismatch() const;
  const std::string& rest() const { return rest_; }

 private:
  std::vector<Run> runs_;
  std::size_t run_ = 0;      // the run being matched
  std::size_t matched_ = 0;  // bytes of that run seen so far
  std::string rest_;
  std::string first_difference_;
};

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

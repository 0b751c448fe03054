/*
 * Runs a program in a forked child, gathers what it writes and reports how it ended. Descriptors
 * are prepared before the fork, and afterwards the parent closes its copies of the child's ends,
 * because a pipe reaches its end only when nobody holds the writing side. Piped output is read
 * before the child is reaped, as a child blocked on a full pipe could not exit. Reading and
 * reaping within one call share a deadline, after which the child is killed; a setup step that
 * fails aborts the whole test process.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "support/pty.hpp"

namespace plaintest {

namespace {

using Clock = std::chrono::steady_clock;

// Longer than any run takes; a hung child is killed rather than hanging the suite.
constexpr auto kDeadline = std::chrono::seconds(30);

// Stops at 0, because poll takes a negative timeout as waiting for ever.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

[[noreturn]] void fail_setup(const char* what) {
  std::perror(what);
  std::abort();
}

// An unlinked temporary file: nothing is left behind however the test ends.
int temporary_file() {
  char path[] = "/tmp/plain_tests_XXXXXX";
  const int fd = ::mkostemp(path, O_CLOEXEC);
  if (fd < 0) fail_setup("mkostemp");
  ::unlink(path);
  return fd;
}

void write_fully(int fd, std::string_view bytes) {
  // A write may take only part of the bytes; the loop goes on with the rest.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail_setup("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// In the child: exec or report why not, with a status no program under test uses.
[[noreturn]] void exec_child(const std::vector<std::string>& argv) {
  // The pointers borrow the strings of argv, which outlive the call to execvp; the null pointer
  // marks the end of the list.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  // Reached only when exec failed. Leaving by _exit skips the exit handlers and the unflushed
  // stdio buffers that the fork copied from the test.
  std::perror("execvp");
  ::_exit(127);
}

// Reads `fd` a piece of at most `size` bytes at a time, each handed to `take` as it
// arrives, until end of output, an error (a pty master's EIO once the child has ended), or
// the deadline.
void read_pieces(int fd, Clock::time_point deadline, std::size_t size,
                 const std::function<void(std::string_view)>& take) {
  // One buffer serves every read, so the view given to `take` holds good only during that call.
  std::string piece(size, '\0');
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    const ssize_t n = ::read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    take(std::string_view(piece.data(), static_cast<std::size_t>(n)));
  }
}

void read_to_end(int fd, std::string& out, Clock::time_point deadline) {
  read_pieces(fd, deadline, 4096, [&out](std::string_view piece) { out.append(piece); });
}

// Waits for `pid` until the deadline, then kills it; `usage` gets what the child used.
int reap(pid_t pid, Clock::time_point deadline, rusage* usage = nullptr) {
  int status = -1;
  rusage ignored{};
  if (usage == nullptr) usage = &ignored;
  // Asks once a millisecond, since wait4 has no timeout of its own.
  while (Clock::now() < deadline) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, usage);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return -1;
    ::usleep(1000);
  }
  ::kill(pid, SIGKILL);
  ::wait4(pid, &status, 0, usage);
  // After the kill this is normally a death by SIGKILL, which is how a hung child shows in a test.
  return status;
}

void note_usage(const rusage& usage, Finished& result) {
  const auto time = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  // User and system time together; Linux gives the peak resident size in KiB already.
  result.cpu = time(usage.ru_utime) + time(usage.ru_stime);
  result.max_rss_kib = usage.ru_maxrss;
}

// The child's standard input, and the end the parent keeps open until the child has
// ended (-1: none).
struct InputEnds {
  int child = -1;
  int kept = -1;
};

InputEnds prepare_input(InputFrom from, std::string_view input) {
  if (from == InputFrom::kFile) {
    const int file = temporary_file();
    // Writing leaves the offset at the end, and the child will share that offset, so the file is
    // rewound before it is handed over.
    write_fully(file, input);
    ::lseek(file, 0, SEEK_SET);
    return {file, -1};
  }
  if (from == InputFrom::kTerminal) {
    const auto pty = testsupport::open_pty();
    if (!pty) fail_setup("openpty");
    // The master stays with the parent: closing it would hang up the child's terminal.
    return {pty->slave, pty->master};
  }
  int in_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) fail_setup("pipe2");
  // The pipe must hold the whole input: nobody writes to it once the child runs.
  if (::fcntl(in_pipe[1], F_GETPIPE_SZ) < static_cast<int>(input.size())) {
    fail_setup("input larger than a pipe");
  }
  write_fully(in_pipe[1], input);
  // The child's own copy of the writing end closes at exec, so the parent's copy alone holds off
  // the end of input.
  return {in_pipe[0], in_pipe[1]};
}

// The child's standard output (-1: closed), and where the parent reads it back: a pipe
// while the child runs, or a file once it has ended (-1: neither).
struct OutputEnds {
  int child = -1;
  int pipe = -1;
  int file = -1;
};

OutputEnds prepare_output(OutputTo to) {
  OutputEnds ends;
  switch (to) {
    case OutputTo::kPipe:
    case OutputTo::kReaderGone: {
      int out_pipe[2];
      if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail_setup("pipe2");
      ends.child = out_pipe[1];
      ends.pipe = out_pipe[0];
      // Closed before the fork, so the child inherits no reader either: its writes raise SIGPIPE,
      // or fail with EPIPE where that signal is ignored.
      if (to == OutputTo::kReaderGone) {
        ::close(ends.pipe);
        ends.pipe = -1;
      }
      break;
    }
    case OutputTo::kFile:
      ends.file = temporary_file();
      ends.child = ends.file;
      break;
    case OutputTo::kDevFull:
      ends.child = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
      if (ends.child < 0) fail_setup("open /dev/full");
      break;
    case OutputTo::kClosed:
      break;
  }
  return ends;
}

pid_t start(const FileRun& run, const InputEnds& in, const OutputEnds& out) {
  const pid_t pid = ::fork();
  if (pid < 0) fail_setup("fork");
  // From here on only the child runs. The copies dup2 makes do not carry the close-on-exec flag,
  // so they outlast exec while the flagged originals go. For a terminal, setsid comes first
  // because only a session leader can acquire a controlling terminal.
  if (pid != 0) return pid;
  if (run.input_from == InputFrom::kTerminal) {
    ::setsid();
    ::ioctl(in.child, TIOCSCTTY, 0);
  }
  ::dup2(in.child, STDIN_FILENO);
  if (out.child >= 0) {
    ::dup2(out.child, STDOUT_FILENO);
  } else {
    ::close(STDOUT_FILENO);
  }
  // Exec keeps an ignored signal ignored, and puts a caught one back to its default.
  ::signal(SIGPIPE, run.ignore_sigpipe ? SIG_IGN : SIG_DFL);
  // Set after the fork, so that it binds the child and not the test; exec keeps it.
  if (run.address_space != RLIM_INFINITY) {
    const rlimit limit{run.address_space, run.address_space};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  exec_child(run.argv);
}

// What the child wrote, read while it runs or after, and how it ended.
Finished collect(pid_t pid, const OutputEnds& out) {
  const auto deadline = Clock::now() + kDeadline;
  Finished result;
  rusage usage{};
  // An output file is the same descriptor in both fields and is still needed below. A pipe's
  // writing end must go now, or the read would last until the deadline.
  if (out.child >= 0 && out.child != out.file) ::close(out.child);
  if (out.pipe >= 0) {
    read_to_end(out.pipe, result.out, deadline);
    ::close(out.pipe);
  }
  result.status = reap(pid, deadline, &usage);
  if (out.file >= 0) {
    ::lseek(out.file, 0, SEEK_SET);
    // The child moved the shared offset, hence the rewind. A regular file always polls as ready,
    // so its content is read even when the deadline has passed.
    read_to_end(out.file, result.out, deadline);
    ::close(out.file);
  }
  note_usage(usage, result);
  return result;
}

}  // namespace

Finished run_with_file(const FileRun& run) {
  InputEnds in;
  if (run.input_file >= 0) {
    // A duplicate numbered 3 or above stays clear of the standard streams and leaves the caller's
    // descriptor open. Both share one offset, so the seek moves the caller's too.
    in.child = ::fcntl(run.input_file, F_DUPFD_CLOEXEC, 3);
    if (in.child < 0 || ::lseek(in.child, 0, SEEK_SET) != 0) fail_setup("input file");
  } else {
    in = prepare_input(run.input_from, run.input);
  }
  const OutputEnds out = prepare_output(run.output);
  const pid_t pid = start(run, in, out);
  ::close(in.child);
  Finished result = collect(pid, out);
  // Only now, with the child reaped, may the input side close.
  if (in.kept >= 0) ::close(in.kept);
  return result;
}

Finished run_into_slow_pipe(const SlowPipeRun& run,
                            const std::function<void(std::string_view)>& take) {
  const int input = temporary_file();
  write_fully(input, run.input);
  ::lseek(input, 0, SEEK_SET);
  int out_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) fail_setup("pipe2");
  // The kernel may round the size up and returns what it set; more than asked is accepted, less is
  // not.
  if (::fcntl(out_pipe[1], F_SETPIPE_SZ, run.pipe_size) < run.pipe_size) {
    fail_setup("F_SETPIPE_SZ");
  }
  // On the child's end only: the status flag belongs to that open file.
  if (run.nonblocking_output && ::fcntl(out_pipe[1], F_SETFL, O_NONBLOCK) != 0) {
    fail_setup("fcntl");
  }
  const pid_t pid = ::fork();
  if (pid < 0) fail_setup("fork");
  if (pid == 0) {
    ::dup2(input, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    exec_child(run.argv);
  }
  ::close(input);
  ::close(out_pipe[1]);

  const auto deadline = Clock::now() + kDeadline;
  int reads = 0;
  read_pieces(out_pipe[0], deadline, run.piece, [&](std::string_view piece) {
    take(piece);
    // With the defaults, at most 64 reads of 4096 bytes, 256 KiB, pass between pauses.
    // `reads_per_pause` must not be 0.
    if (++reads % run.reads_per_pause == 0) ::usleep(1000);
  });
  ::close(out_pipe[0]);
  Finished result;
  rusage usage{};
  result.status = reap(pid, deadline, &usage);
  note_usage(usage, result);
  return result;
}

void ExpectedStream::take(std::string_view piece) {
  // Each turn compares no further than the end of the current copy. With three copies of "abc" and
  // 4 bytes matched, `at` is 1, and the piece "bcab" is checked as "bc", then "ab". A run needs a
  // non-empty text and at least one copy.
  while (!piece.empty() && run_ < runs_.size()) {
    const Run& run = runs_[run_];
    const std::size_t at = matched_ % run.text.size();
    const std::size_t n = std::min(piece.size(), run.text.size() - at);
    if (first_difference_.empty() &&
        piece.substr(0, n) != std::string_view(run.text).substr(at, n)) {
      first_difference_ = "run " + std::to_string(run_) + ", copy " +
                          std::to_string(matched_ / run.text.size()) + " differs at byte " +
                          std::to_string(at) + ": got '" + std::string(piece.substr(0, n)) + "'";
    }
    // Counted even after a difference, so that later runs and the rest are still divided by
    // length.
    matched_ += n;
    piece.remove_prefix(n);
    if (matched_ == run.text.size() * run.copies) {
      ++run_;
      matched_ = 0;
    }
  }
  constexpr std::size_t kRestLimit = 4096;
  // Tops the rest up to the limit: with 4000 bytes held, at most 96 more are taken.
  rest_.append(piece.substr(0, kRestLimit - std::min(kRestLimit, rest_.size())));
}

std::string ExpectedStream::mismatch() const {
  if (!first_difference_.empty()) return first_difference_;
  // Every byte so far matched, but the stream stopped early. Bytes after the last run are no
  // mismatch; they are left to `rest`.
  if (run_ < runs_.size()) {
    return "run " + std::to_string(run_) + " has only " + std::to_string(matched_) + " of its " +
           std::to_string(runs_[run_].text.size() * runs_[run_].copies) + " bytes";
  }
  return {};
}

PipedChild::PipedChild(const std::vector<std::string>& argv, bool nonblocking_input) {
  int in_pipe[2], out_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) fail_setup("pipe2");
  // Set on the reading end only, so the test's own writes still block.
  if (nonblocking_input && ::fcntl(in_pipe[0], F_SETFL, O_NONBLOCK) != 0) fail_setup("fcntl");
  pid_ = ::fork();
  if (pid_ < 0) fail_setup("fork");
  if (pid_ == 0) {
    ::dup2(in_pipe[0], STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    exec_child(argv);
  }
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  to_child_ = in_pipe[1];
  from_child_ = out_pipe[0];
  // A child that ends early must not kill the test with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

PipedChild::~PipedChild() {
  // Still positive when finish was not called: the child is killed, then waited for so that no
  // zombie remains.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (to_child_ >= 0) ::close(to_child_);
  if (from_child_ >= 0) ::close(from_child_);
}

void PipedChild::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(to_child_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A child that has gone makes the write fail; the remaining bytes are dropped and the test
    // judges by output and status.
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool PipedChild::read_some(int timeout_ms) {
  pollfd p{from_child_, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  // A timeout and a failed poll also give false, not only the end of output.
  if (ready <= 0) return false;
  char piece[4096];
  ssize_t n;
  do {
    n = ::read(from_child_, piece, sizeof piece);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  out_.append(piece, static_cast<std::size_t>(n));
  return true;
}

bool PipedChild::wait_for_size(std::size_t size) {
  const auto deadline = Clock::now() + kDeadline;
  // Reads take what is there, so the output may end up longer than `size`.
  while (out_.size() < size) {
    if (!read_some(remaining_ms(deadline))) return false;
  }
  return true;
}

Finished PipedChild::finish() {
  ::close(to_child_);
  // Keeps the destructor from closing the number again, when it might belong to another file.
  to_child_ = -1;
  const auto deadline = Clock::now() + kDeadline;
  read_to_end(from_child_, out_, deadline);
  Finished result{out_, reap(pid_, deadline)};
  // The child is reaped and its number may be reused, so the destructor must not signal it.
  pid_ = -1;
  return result;
}

Finished run_on_terminal(const std::vector<std::string>& argv) {
  const auto pty = testsupport::open_pty(80, 25);
  if (!pty) fail_setup("openpty");
  const int master = pty->master, slave = pty->slave;
  const pid_t pid = ::fork();
  if (pid < 0) fail_setup("fork");
  if (pid == 0) {
    ::close(master);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    // If the slave is itself descriptor 0 or 1, it is already a standard stream and must stay
    // open.
    if (slave > STDOUT_FILENO) ::close(slave);
    exec_child(argv);
  }
  ::close(slave);

  const auto deadline = Clock::now() + kDeadline;
  Finished result;
  bool answered = false;
  read_pieces(master, deadline, 4096, [&](std::string_view piece) {
    result.out.append(piece);
    // The whole output is searched, not just the piece, since the question may arrive split
    // between two reads. Only the first one is answered.
    if (!answered && result.out.find("\x1b[6n") != std::string::npos) {
      write_fully(master, "\x1b[1;1R");
      answered = true;
    }
  });
  ::close(master);
  result.status = reap(pid, deadline);
  return result;
}

}  // namespace plaintest

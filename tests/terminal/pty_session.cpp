/*
 * Runs a program on a pseudo-terminal and keeps what it writes both as raw bytes and as an
 * emulated screen. Unless the program is to lead its session itself, a second process stands
 * between: it starts the program, reports its pid and wait status through a pipe and switches the
 * foreground on SIGUSR1 and SIGUSR2. Output is read only while a method pumps the master, and the
 * emulator's answers to queries go back the same way. Waiting alternates pumping, the caller's
 * condition and a check for the program's end, whose status is kept once collected.
 */
#include "pty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/pty.hpp"

namespace termtest {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail_setup(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

void set_flag(int fd, int get, int set, int flag) {
  int flags = fcntl(fd, get);
  if (flags < 0 || fcntl(fd, set, flags | flag) < 0) fail_setup("fcntl");
}

// The functions from here to the end of this namespace run in a child of fork:
// async-signal-safe calls only.
bool write_whole(int fd, const void* data, std::size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

[[noreturn]] void exec_on_slave(int slave, int input, char* const* argv) {
  // Standard input is the given file if there is one, otherwise the terminal. Status 126 tells a
  // failed set-up from 127, a failed exec.
  if (dup2(input >= 0 ? input : slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) {
    _exit(126);
  }
  // A descriptor numbered 0 to 2 is one of the standard streams by now, so closing it would take
  // that stream from the program.
  if (slave > 2) close(slave);
  if (input > 2) close(input);
  execv(argv[0], argv);
  _exit(127);
}

// The leader's job control, as a shell's: the terminal's foreground for itself, or back
// to the program.
int leader_slave = -1;
pid_t leader_program = -1;
void take_foreground(int) {
  tcsetpgrp(leader_slave, getpgrp());
}
void give_foreground(int) {
  tcsetpgrp(leader_slave, leader_program);
}

// A session leader's process group is orphaned, where the kernel drops stops by SIGTSTP
// and the hang-up signal goes to the leader alone. Here the leader stays behind as the
// program's parent, passes on the program's pid and then its wait status.
[[noreturn]] void lead_session(int slave, int input, char* const* argv, int report,
                               bool ignore_hangup) {
  // Closing the master hangs up the terminal, and the leader has to outlive that to pass on the
  // program's status.
  signal(SIGHUP, SIG_IGN);
  pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    close(report);
    // An ignored signal stays ignored across exec, so the leader's own choice must not reach the
    // program.
    signal(SIGHUP, ignore_hangup ? SIG_IGN : SIG_DFL);
    setpgid(0, 0);
    // Taking the foreground from the background would stop us by SIGTTOU.
    const sighandler_t ttou = signal(SIGTTOU, SIG_IGN);
    if (tcsetpgrp(slave, getpid()) < 0) _exit(126);
    signal(SIGTTOU, ttou);
    exec_on_slave(slave, input, argv);
  }
  // Parent and child both set the group, so it exists whichever of them runs first, and before the
  // pid is reported.
  setpgid(program, program);
  leader_slave = slave;
  leader_program = program;
  // Changing the foreground from the background would stop the leader by SIGTTOU.
  signal(SIGTTOU, SIG_IGN);
  struct sigaction job {};
  job.sa_flags = SA_RESTART;
  job.sa_handler = take_foreground;
  sigaction(SIGUSR1, &job, nullptr);
  job.sa_handler = give_foreground;
  sigaction(SIGUSR2, &job, nullptr);
  // The pid goes out only after both handlers are in place: a session that has read it may send
  // SIGUSR1 or SIGUSR2 at once, and their default action would end the leader.
  if (!write_whole(report, &program, sizeof program)) _exit(126);
  int status = 0;
  while (waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) _exit(126);
  }
  // Written before the leader exits, so the status already waits in the pipe when reap() has
  // collected the leader.
  write_whole(report, &status, sizeof status);
  _exit(0);
}

// Gives the program the same start whatever the test runner's state: ignored signals and the
// signal mask would both survive exec. The signals the test wants ignored are set after the reset,
// which would undo them otherwise.
[[noreturn]] void start_child(int master, int slave, int input, char* const* argv, int report,
                              bool ignore_hangup, const std::vector<int>& ignored) {
  close(master);
  for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
  if (ignore_hangup) signal(SIGHUP, SIG_IGN);
  for (const int sig : ignored) signal(sig, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  // Only a session leader can take a controlling terminal, so setsid comes first.
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) _exit(126);
  if (report >= 0) lead_session(slave, input, argv, report, ignore_hangup);
  exec_on_slave(slave, input, argv);
}

}  // namespace

// Opens the terminal, types ahead, then forks. Keys typed before the fork are in the input queue
// before the program can change any setting. In the child nothing returns from start_child, so the
// code after it runs in the parent alone.
PtySession::PtySession(std::vector<std::string> command, PtyOptions options)
    : options_(std::move(options)),
      vt_(options_.cols, options_.rows, [this](const char* bytes, std::size_t len) {
        if (options_.answer_queries) {
          (options_.hold_answers ? held_answers_ : to_master_).append(bytes, len);
        }
      }) {
  std::vector<char*> argv;
  for (auto& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  const bool sized = !options_.report_zero_size;
  const auto pty = testsupport::open_pty(sized ? static_cast<unsigned short>(options_.cols) : 0,
                                         sized ? static_cast<unsigned short>(options_.rows) : 0);
  if (!pty) fail_setup("openpty");
  master_ = pty->master;
  // The session keeps the slave open for its whole life: settings and unread input can still be
  // looked at there after the program has ended.
  slave_ = pty->slave;
  // Without this, the loop in read_available() would block at its last read instead of finding
  // nothing left.
  set_flag(master_, F_GETFL, F_SETFL, O_NONBLOCK);
  if (tcgetattr(slave_, &before_) < 0) fail_setup("tcgetattr");
  if (!options_.typed_before_start.empty()) {
    const std::string& keys = options_.typed_before_start;
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      fail_setup("typing ahead");
    }
  }

  int input = -1;
  if (!options_.stdin_path.empty()) {
    input = open(options_.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) fail_setup("open stdin file");
  }

  int report[2] = {-1, -1};
  if (!options_.session_leader && pipe2(report, O_CLOEXEC) < 0) fail_setup("pipe");

  started_ = Clock::now();
  child_ = fork();
  if (child_ < 0) fail_setup("fork");
  if (child_ == 0) {
    start_child(master_, slave_, input, argv.data(), report[1], options_.ignore_hangup,
                options_.ignored_at_start);
  }
  if (input >= 0) close(input);
  pid_ = child_;
  if (!options_.session_leader) {
    // With the parent's copy of the write end open, the read below would never see end of file if
    // the leader died before reporting.
    close(report[1]);
    report_ = report[0];
    if (read(report_, &pid_, sizeof pid_) != static_cast<ssize_t>(sizeof pid_)) {
      fail_setup("reading the program's pid");
    }
  }
}

PtySession::~PtySession() {
  // With a status already collected the pids may belong to other processes, so nothing is killed
  // then. Otherwise program and leader are both killed, and the child is waited for so that no
  // zombie stays.
  if (child_ > 0 && !status_) {
    ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (report_ >= 0) close(report_);
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

// Feeds the start of the output to a fresh screen of the session's present size. A count beyond
// the output takes all of it, as substr clips, and no answers are sent, since this screen has no
// callback for them.
std::unique_ptr<VtScreen> PtySession::replay(std::size_t bytes) const {
  auto screen = std::make_unique<VtScreen>(options_.cols, options_.rows);
  screen->feed(std::string_view(output_).substr(0, bytes));
  return screen;
}

// Sends as much of the queue as the terminal takes now; the rest stays in order for the next call.
// A write of 3 out of 10 bytes leaves 7 and tries again.
void PtySession::flush_to_master() {
  while (!to_master_.empty() && master_ >= 0) {
    ssize_t n = write(master_, to_master_.data(), to_master_.size());
    if (n > 0) {
      to_master_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // full: the program has to read first
    }
  }
}

void PtySession::read_available() {
  char buffer[65536];
  while (master_ >= 0) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      ++chunks_;
      output_.append(buffer, static_cast<std::size_t>(n));
      vt_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  // Feeding the screen may have queued answers to the program's queries, which it may be waiting
  // for.
  flush_to_master();
}

void PtySession::pump_once(milliseconds limit) {
  flush_to_master();
  if (master_ < 0) {
    // With the master closed there is nothing to poll; sleeping keeps the waiting loops from
    // spinning until their deadline.
    std::this_thread::sleep_for(limit);
    return;
  }
  // POLLOUT is asked for only with bytes queued: a master with room is writable at once, and poll
  // would return without waiting.
  pollfd fd{master_, static_cast<short>(POLLIN | (to_master_.empty() ? 0 : POLLOUT)), 0};
  int ready = poll(&fd, 1, static_cast<int>(limit.count()));
  if (ready > 0) read_available();
}

void PtySession::pump(milliseconds duration) {
  auto deadline = Clock::now() + duration;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    // Rounded up, since a remainder of 0.4 ms cut to 0 would make poll return at once and the loop
    // spin.
    pump_once(std::chrono::ceil<milliseconds>(deadline - now));
  }
  read_available();
}

void PtySession::resize(int cols, int rows) {
  // Output already waiting was written for the old size, so it is fed to the screen before that
  // changes.
  read_available();
  vt_.resize(cols, rows);
  options_.cols = cols;
  options_.rows = rows;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(slave_, TIOCSWINSZ, &size) < 0) fail_setup("TIOCSWINSZ");
}

// Pumps while sending, because a program blocked on its own output would never read its input. At
// the deadline it gives up silently, and unsent bytes stay queued for later pumps.
void PtySession::send(std::string_view bytes) {
  to_master_.append(bytes);
  auto deadline = Clock::now() + kDefaultTimeout;
  flush_to_master();
  while (!to_master_.empty() && Clock::now() < deadline) pump_once(milliseconds(10));
  read_available();
}

Outcome PtySession::wait_for(std::string_view what, const std::function<bool()>& done,
                             milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    read_available();
    if (done()) return Outcome::success();
    if (reap()) {
      // The program may have written between the read above and its end, so the condition gets one
      // more chance on the complete output.
      read_available();
      if (done()) return Outcome::success();
      return Outcome::failure() << "program ended (" << describe_status(*status_) << ") before "
                                << what << "\n"
                                << screen_dump();
    }
    auto now = Clock::now();
    if (now >= deadline) {
      return Outcome::failure() << "timed out after " << timeout.count() << " ms waiting for "
                                << what << "\n"
                                << screen_dump();
    }
    // The wait is cut to 20 ms because `done` may depend on something that brings no output, such
    // as the program's end.
    pump_once(std::min(milliseconds(20), std::chrono::ceil<milliseconds>(deadline - now)));
  }
}

// Collects the child's status without blocking, once; later calls find it in `status_`. With a
// leader, the program's own status comes from the pipe, or is -1 if the leader ended without
// passing one on.
bool PtySession::reap() {
  if (status_) return true;
  int status = 0;
  rusage usage{};
  // The leader's usage includes the program's, which it has waited for.
  if (wait4(child_, &status, WNOHANG, &usage) != child_) return false;
  cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (report_ >= 0) {
    // The leader's own status says only that it passed the program's on.
    int program_status = 0;
    status = read(report_, &program_status, sizeof program_status) ==
                     static_cast<ssize_t>(sizeof program_status)
                 ? program_status
                 : -1;
  }
  status_ = status;
  return true;
}

bool PtySession::running() {
  return !reap();
}

void PtySession::kill(int signal) const {
  // Once the status is collected, the pid may have been given to another process.
  if (!status_) ::kill(pid_, signal);
}

std::string PtySession::take_answers() {
  read_available();
  return std::exchange(held_answers_, {});
}

void PtySession::write_from_elsewhere(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(slave_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail_setup("writing to the terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  read_available();
}

std::string PtySession::read_left_over() {
  // Bytes that reached the queue after the settings went back to line mode wait for a line
  // end there; read without line mode, every queued byte is there to read.
  termios line_mode{};
  if (tcgetattr(slave_, &line_mode) != 0) fail_setup("tcgetattr");
  termios bytes_mode = line_mode;
  bytes_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  // With both at 0 a read returns at once, even with nothing queued.
  bytes_mode.c_cc[VMIN] = 0;
  bytes_mode.c_cc[VTIME] = 0;
  if (tcsetattr(slave_, TCSANOW, &bytes_mode) != 0) fail_setup("tcsetattr");
  std::string keys;
  char buffer[4096];
  for (;;) {
    // What is there is there at once; a short wait is only for a slow wake-up.
    pollfd fd{slave_, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0 || (fd.revents & POLLIN) == 0) break;
    const ssize_t n = read(slave_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    keys.append(buffer, static_cast<std::size_t>(n));
  }
  tcsetattr(slave_, TCSANOW, &line_mode);
  return keys;
}

std::size_t PtySession::unread_input() const {
  int count = 0;
  if (ioctl(slave_, FIONREAD, &count) < 0) fail_setup("FIONREAD");
  return static_cast<std::size_t>(count);
}

std::optional<long> PtySession::cpu_ticks() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may itself hold blanks or a ')', so fields are counted from the last
  // one.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After the name: state, then fields 4 to 13, then user and system time.
  std::istringstream fields(line.substr(close + 2));
  std::string skip;
  // Skips the eleven fields 3 to 13, which leaves 14 and 15, the user and system ticks, as the
  // next two.
  for (int i = 3; i <= 13; ++i) fields >> skip;
  long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return user + system;
}

namespace {

// The signal only asks the leader for the switch, so the terminal is polled until it shows it. To
// the foreground means its group equals the program's; to the background, any other group will do.
// Without a separate leader the signal would hit the program itself.
Outcome switch_foreground(pid_t leader, int signal, int master, pid_t program, bool to_program) {
  if (leader == program) return Outcome::failure() << "no leader: session_leader is set";
  ::kill(leader, signal);
  const auto deadline = Clock::now() + kDefaultTimeout;
  for (;;) {
    pid_t group = 0;
    if (ioctl(master, TIOCGPGRP, &group) == 0 && (group == program) == to_program) {
      return Outcome::success();
    }
    if (Clock::now() >= deadline) {
      return Outcome::failure() << "the foreground is still group " << group;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
}

}  // namespace

Outcome PtySession::move_to_background() {
  return switch_foreground(child_, SIGUSR1, master_, pid_, false);
}

Outcome PtySession::move_to_foreground() {
  return switch_foreground(child_, SIGUSR2, master_, pid_, true);
}

// Reads what is waiting first, as it is lost with the close. The -1 makes later pumps skip reading
// and writing.
void PtySession::close_master() {
  read_available();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

Outcome PtySession::wait_exit(int* status, milliseconds timeout) {
  // The condition itself collects the status, so an ended program counts as success here and not
  // as wait_for()'s "program ended" failure. `*status` is set on success only; after a timeout
  // both processes are killed.
  auto ended = wait_for(
      "the program to end", [this] { return reap(); }, timeout);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    return ended;
  }
  read_available();
  *status = *status_;
  return Outcome::success();
}

char PtySession::process_state() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The name in parentheses may hold blanks; the state follows its closing one.
  std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

std::optional<long> PtySession::write_calls() const {
  // A collected program has no entry of its own in /proc any more.
  if (status_) return std::nullopt;
  std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return std::nullopt;
}

termios PtySession::settings_now() const {
  termios now{};
  if (tcgetattr(slave_, &now) < 0) fail_setup("tcgetattr");
  return now;
}

std::string PtySession::screen_dump() const {
  std::ostringstream out;
  out << "screen " << options_.cols << "x" << options_.rows << ", cursor " << cursor() << ", "
      << (status_ ? describe_status(*status_) : "running") << ", " << output_.size() << " bytes in "
      << chunks_ << " reads\n";
  out << vt_.rows_dump();
  constexpr std::size_t kTail = 400;
  std::size_t from = output_.size() > kTail ? output_.size() - kTail : 0;
  out << "last output: " << escaped(std::string_view(output_).substr(from)) << "\n";
  return out.str();
}

TempFile::TempFile(std::string_view contents) {
  // Where GoogleTest's own temporary files go.
  const char* dir = std::getenv("TEST_TMPDIR");
  std::string name = std::string(dir != nullptr ? dir : "/tmp") + "/termtest_XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) fail_setup("mkstemp");
  // mkstemp has replaced the X's in `name` by now; copied earlier, the path would not be the
  // file's.
  path_ = name;
  std::size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      fail_setup("write");
    }
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

TempFile::~TempFile() {
  unlink(path_.c_str());
}

Outcome ends_as(PtySession& pty, std::string_view status, milliseconds timeout) {
  int ended = 0;
  if (auto waited = pty.wait_exit(&ended, timeout); !waited) return waited;
  if (describe_status(ended) == status) return Outcome::success();
  return Outcome::failure() << "ended with " << describe_status(ended) << ", want " << status
                            << "\n"
                            << pty.screen_dump();
}

// Compared field by field, as padding bytes in the structure could differ between equal settings.
bool same_settings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describe_settings(const termios& t) {
  std::ostringstream out;
  out << std::hex << "iflag=" << t.c_iflag << " oflag=" << t.c_oflag << " cflag=" << t.c_cflag
      << " lflag=" << t.c_lflag << " cc=";
  for (cc_t c : t.c_cc) out << static_cast<int>(c) << ',';
  return out.str();
}

Outcome settings_as_before(const PtySession& pty) {
  const termios now = pty.settings_now();
  if (same_settings(pty.settings_before(), now)) return Outcome::success();
  return Outcome::failure() << "before: " << describe_settings(pty.settings_before())
                            << "\nafter:  " << describe_settings(now);
}

bool is_raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 &&
         (t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP)) == 0 &&
         (t.c_oflag & OPOST) == 0 && (t.c_cflag & CSIZE) == CS8 && t.c_cc[VMIN] <= 1 &&
         t.c_cc[VTIME] == 0;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The needle must not be empty,
// or the search would never move on.
std::size_t count_of(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

}  // namespace termtest

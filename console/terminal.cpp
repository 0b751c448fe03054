#include "console/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

#include "console/descriptors.hpp"
#include "runtime/fd_io.hpp"

namespace termdemo::console {

namespace {

// Not while another process group holds the terminal's foreground: its settings are
// that job's, and changing them would stop us by SIGTTOU. A terminal that is not our
// controlling one has no foreground to respect. Async-signal-safe.
bool may_change_settings(int fd) {
  const pid_t foreground = ::tcgetpgrp(fd);
  return foreground < 0 || foreground == ::getpgrp();
}

void set_settings(int fd, const termios& settings) {
  // TCSANOW: keys typed ahead stay in the input queue, whichever way the mode changes.
  while (::tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

std::uint8_t clamp_size(unsigned value, std::uint8_t if_zero) {
  if (value == 0) return if_zero;
  return static_cast<std::uint8_t>(std::min(value, 255u));
}

// The terminal `fd` names, opened again: a description of our own, not blocking, above
// the standard numbers. -1 when it cannot be had.
int own_descriptor(int fd) {
  if (::isatty(fd) != 1) return -1;
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int own = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), kFlags);
  if (own < 0) {
    const char* name = ::ttyname(fd);
    if (name != nullptr) own = ::open(name, kFlags);
  }
  return above_standard(own);
}

// The answer comes from the output's terminal. Standard input is read only when it is
// that terminal; a file on standard input must not be eaten.
int answer_source(int in_fd, int out_fd, bool same_terminal, bool& opened) {
  opened = false;
  if (same_terminal) return in_fd;
  if ((::fcntl(out_fd, F_GETFL) & O_ACCMODE) == O_RDWR) return out_fd;
  const char* name = ::ttyname(out_fd);
  if (name == nullptr) return -1;
  const int fd = above_standard(::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC));
  opened = fd >= 0;
  return fd;
}

}  // namespace

// The terminal has hung up, or its other side has closed.
bool hung_up(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP) != 0;
}

bool input_ready(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A failed poll tells nothing: let the read report it.
  while (::poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return true;
  }
  return p.revents != 0;
}

Terminal::Terminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  output_tty_ = ::isatty(out_fd) == 1;
  input_tty_ = ::isatty(in_fd) == 1;
  same_terminal_ = input_tty_ && (!output_tty_ || same_terminal(in_fd, out_fd));
}

void Terminal::enter_raw_mode() {
  if (!output_tty_ || ::tcgetattr(out_fd_, &saved_settings_) != 0) return;
  termios raw = saved_settings_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &=
      ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN | (signal_keys_ ? 0 : ISIG));
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_settings_ = raw;
  // Marked first: a stop that comes during the change still gives the terminal back.
  raw_wanted_ = 1;
  raw_active_ = 1;
  set_settings(out_fd_, raw);
}

void Terminal::keep_signal_keys(bool on) {
  if (signal_keys_ == on) return;
  signal_keys_ = on;
  if (!raw_wanted_) return;
  termios raw = raw_settings_;
  raw.c_lflag = on ? raw.c_lflag | (saved_settings_.c_lflag & ISIG) : raw.c_lflag & ~tcflag_t{ISIG};
  raw_settings_ = raw;
  if (raw_active_ && may_change_settings(out_fd_)) set_settings(out_fd_, raw);
}

void Terminal::restore() {
  raw_wanted_ = 0;
  suspend();
}

void Terminal::suspend() {
  if (raw_active_ && may_change_settings(out_fd_)) set_settings(out_fd_, saved_settings_);
  raw_active_ = 0;
}

bool Terminal::resume() {
  if (!raw_wanted_) return false;
  if (!may_change_settings(out_fd_)) {
    // Whatever the terminal shows now belongs to the job in the foreground.
    raw_active_ = 0;
    return false;
  }
  raw_active_ = 1;
  set_settings(out_fd_, raw_settings_);
  return true;
}

bool Wakeup::open() {
  int ends[2];
  if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  const int read_end = above_standard(ends[0]);
  const int write_end = above_standard(ends[1]);
  if (read_end < 0 || write_end < 0) {
    if (read_end >= 0) ::close(read_end);
    if (write_end >= 0) ::close(write_end);
    return false;
  }
  read_fd_ = read_end;
  // Last: a handler writes to it from now on.
  write_fd_ = write_end;
  return true;
}

void Wakeup::signal() const {
  const int fd = write_fd_;
  if (fd < 0) return;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
  }
}

TerminalSize Terminal::size() const {
  winsize ws{};
  if (!output_tty_ || ::ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return {};
  return {clamp_size(ws.ws_col, 80), clamp_size(ws.ws_row, 25), ws.ws_row > 255, ws.ws_col > 255};
}

void Terminal::write_out(std::string_view bytes) const {
  // The terminal's own failures (after a hang-up, say) are ignored; a file's or a pipe's
  // are a runtime error.
  runtime::write_output(out_fd_, bytes, !output_tty_);
}

std::optional<CursorPosition> Terminal::ask_cursor(std::string_view prefix,
                                                   std::string_view question, KeySource& keys,
                                                   Instant limit) {
  bool opened = false;
  const int answer_fd = answer_source(in_fd_, out_fd_, same_terminal_, opened);
  const bool from_input = answer_fd >= 0 && answer_fd == in_fd_;
  if (from_input) keys.read_before_question();
  std::string request(prefix);
  if (answer_fd >= 0) request += question;
  write_out(request);
  if (answer_fd < 0) return std::nullopt;
  if (from_input) return keys.await_answer(limit);
  std::optional<CursorPosition> answer;
  {
    DescriptorPort port(answer_fd);
    answer = await_answer(port, limit);
  }
  if (opened) ::close(answer_fd);
  return answer;
}

DescriptorPort::~DescriptorPort() {
  if (own_) ::close(fd_);
}

void DescriptorPort::open_for_long_waits() {
  if (std::exchange(own_wanted_, false)) {
    const int own = own_descriptor(fd_);
    if (own >= 0) {
      fd_ = own;
      own_ = true;
    }
  }
  Wakeup* const wakeup = std::exchange(wakeup_, nullptr);
  if (wakeup == nullptr || !wakeup->open()) return;
  wake_fd_ = wakeup->fd();
  // What a handler posted before the pipe was open woke nobody: the step takes it now.
  runtime::before_wait();
}

Instant DescriptorPort::now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

bool DescriptorPort::wait_serving(Instant deadline, bool serve_wakeups) {
  if (serve_wakeups && (own_wanted_ || wakeup_ != nullptr)) open_for_long_waits();
  const bool unlimited = deadline == kNoLimit;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {serve_wakeups ? wake_fd_ : -1, POLLIN, 0}};
  for (;;) {
    int timeout_ms = -1;
    if (!unlimited) {
      const Instant left = deadline - now();
      if (left <= Instant::zero()) return false;
      timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    const int n = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || fds[0].revents != 0) {
      // Input, its end, a hang-up or a closed descriptor: the read tells which.
      ready_ = true;
      hung_ = n < 0 || (fds[0].revents & POLLIN) == 0;
      return true;
    }
    if (fds[1].revents & POLLIN) {
      char bytes[64];
      while (::read(fds[1].fd, bytes, sizeof bytes) > 0) {
      }
      runtime::before_wait();
    } else if (fds[1].revents != 0) {
      // The wake-up pipe has failed: waiting on it would spin.
      wake_fd_ = -1;
      fds[1].fd = -1;
    }
  }
}

long DescriptorPort::read(char* bytes, std::size_t size) {
  if (!own_ && !ready_ && !input_ready(fd_)) return -1;
  ready_ = false;
  const bool hung = std::exchange(hung_, false);
  for (;;) {
    const ssize_t n = ::read(fd_, bytes, size);
    if (n > 0) return n;
    if (n == 0) break;
    if (errno == EINTR) continue;
    // Taken by another process since the wait saw it, or a descriptor left non-blocking.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && !hung) return -1;
    break;
  }
  // The kernel wakes the readers of a terminal whose other side closed before it sends
  // the session's leader SIGHUP: not to end by chance with status 0, the leader takes the
  // signal now, as its handler (or its ignoring it) decides.
  if (hang_up_ends_ && hung_up(fd_)) ::raise(SIGHUP);
  // A read that fails counts as the end of input: retrying it would spin.
  return 0;
}

void DescriptorPort::sleep_until(Instant moment) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(moment);
  const timespec at{static_cast<time_t>(seconds.count()),
                    static_cast<long>((moment - seconds).count())};
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

void DescriptorPort::before_wait() {
  runtime::before_wait();
}

void TerminalInput::use_own_descriptor() {
  if (leads_session_of(port_.fd())) port_.end_by_hang_up();
  port_.use_own_later();
}

}  // namespace termdemo::console

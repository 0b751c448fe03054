#include "console/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/descriptors.hpp"
#include "runtime/fd_io.hpp"

namespace termdemo::console {

namespace {

constexpr std::size_t kAnswerLimit = 64 * 1024;

long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1'000'000;
}

// Waits for input on `fd`; true when a read would not block. -1 waits without limit. A
// limit holds however many signals interrupt the wait: a storm of resizes must not
// stretch it.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  const long deadline = timeout_ms > 0 ? monotonic_ms() + timeout_ms : 0;
  for (int left = timeout_ms;;) {
    const int n = ::poll(&p, 1, left);
    if (n >= 0) return n > 0;
    if (errno != EINTR) return true;  // let the read report the failure
    if (timeout_ms > 0) left = static_cast<int>(std::max(0L, deadline - monotonic_ms()));
  }
}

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

// Feeds `scanner` what `fd` has, waiting up to `timeout_ms` for each piece, until
// `enough` or until `budget` bytes have come.
template <typename Enough>
void read_into(int fd, AnswerScanner& scanner, int timeout_ms, std::size_t& budget, Enough enough) {
  char piece[256];
  while (budget > 0 && !enough() && wait_readable(fd, timeout_ms)) {
    const long n = runtime::read_some(fd, piece, std::min(sizeof piece, budget));
    if (n <= 0) return;
    budget -= static_cast<std::size_t>(n);
    scanner.feed(std::string_view(piece, static_cast<std::size_t>(n)));
  }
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

bool input_ready(int fd) {
  return wait_readable(fd, 0);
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
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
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
  read_fd_ = above_standard(ends[0]);
  write_fd_ = above_standard(ends[1]);
  if (read_fd_ >= 0 && write_fd_ >= 0) return true;
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
  read_fd_ = write_fd_ = -1;
  return false;
}

void Wakeup::signal() const {
  if (write_fd_ < 0) return;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  while (::write(write_fd_, &byte, 1) < 0 && errno == EINTR) {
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
                                                   std::string_view question,
                                                   std::string& typed_ahead, int timeout_ms) {
  bool opened = false;
  const int answer_fd = answer_source(in_fd_, out_fd_, same_terminal_, opened);
  const bool from_input = answer_fd >= 0 && answer_fd == in_fd_;
  AnswerScanner scanner;
  // Keys typed before the question: whatever they look like, they hold no answer to it.
  std::size_t budget = kAnswerLimit;
  if (from_input) read_into(answer_fd, scanner, 0, budget, [] { return false; });
  std::string request(prefix);
  if (answer_fd >= 0) request += question;
  write_out(request);
  if (answer_fd < 0) return std::nullopt;

  // A long paste typed ahead leaves the answer its own share.
  budget = kAnswerLimit;
  scanner.question_sent();
  read_into(answer_fd, scanner, timeout_ms, budget, [&] { return scanner.settled(); });
  if (opened) ::close(answer_fd);
  if (from_input) typed_ahead += scanner.take_keys();
  return scanner.answer();
}

bool TerminalInput::take(std::uint8_t& byte) {
  if (pos_ == raw_.size()) return false;
  byte = static_cast<std::uint8_t>(raw_[pos_++]);
  if (pos_ == raw_.size()) {
    raw_.clear();
    pos_ = 0;
  }
  return true;
}

void TerminalInput::wait_for_input() {
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  for (;;) {
    const int n = ::poll(fds, wake_fd_ >= 0 ? 2 : 1, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the read that follows waits, or reports the failure
    }
    // Input, its end, a hang-up or a closed descriptor: the read tells which.
    if (fds[0].revents != 0) return;
    if (fds[1].revents & POLLIN) {
      char bytes[64];
      while (::read(wake_fd_, bytes, sizeof bytes) > 0) {
      }
      runtime::before_wait();
    } else if (fds[1].revents != 0) {
      // The wake-up pipe has failed: waiting on it would spin.
      wake_fd_ = -1;
      fds[1].fd = -1;
    }
  }
}

bool TerminalInput::read_piece(bool wait) {
  if (ended_) return false;
  if (!input_ready(fd_)) {
    if (!wait) return false;
    runtime::before_wait();
    wait_for_input();
  }
  char piece[kPiece];
  const long n = runtime::read_some(fd_, piece, sizeof piece);
  // A read that fails counts as the end of input: retrying it would spin.
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  raw_.append(piece, static_cast<std::size_t>(n));
  return true;
}

bool TerminalInput::wait_byte(std::uint8_t& byte) {
  return take(byte) || (read_piece(true) && take(byte));
}

bool TerminalInput::poll_byte(std::uint8_t& byte) {
  return take(byte) || (read_piece(false) && take(byte));
}

void TerminalInput::pause() {
  runtime::before_wait();
  timespec left{0, 10'000'000};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace termdemo::console

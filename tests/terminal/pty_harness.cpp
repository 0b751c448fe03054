#include "pty_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The functions from here to the end of this namespace run in a child of fork:
// async-signal-safe calls only.
bool write_whole(int fd, const void* data, std::size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

[[noreturn]] void exec_on_slave(int slave, int input, char* const* argv) {
  if (dup2(input >= 0 ? input : slave, 0) < 0 || dup2(slave, 1) < 0 || dup2(slave, 2) < 0) {
    _exit(126);
  }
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
  signal(SIGHUP, SIG_IGN);
  pid_t program = fork();
  if (program < 0) _exit(126);
  if (program == 0) {
    close(report);
    signal(SIGHUP, ignore_hangup ? SIG_IGN : SIG_DFL);
    setpgid(0, 0);
    // Taking the foreground from the background would stop us by SIGTTOU.
    const sighandler_t ttou = signal(SIGTTOU, SIG_IGN);
    if (tcsetpgrp(slave, getpid()) < 0) _exit(126);
    signal(SIGTTOU, ttou);
    exec_on_slave(slave, input, argv);
  }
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
  if (!write_whole(report, &program, sizeof program)) _exit(126);
  int status = 0;
  while (waitpid(program, &status, 0) < 0) {
    if (errno != EINTR) _exit(126);
  }
  write_whole(report, &status, sizeof status);
  _exit(0);
}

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
  if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0) _exit(126);
  if (report >= 0) lead_session(slave, input, argv, report, ignore_hangup);
  exec_on_slave(slave, input, argv);
}

}  // namespace

testing::AssertionResult same(const Cell& got, const Cell& want) {
  if (got.ch == want.ch && got.fg == want.fg && got.bg == want.bg && got.bold == want.bold &&
      got.blink == want.blink) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "got '" << static_cast<char>(got.ch) << "' fg " << got.fg << " bg " << got.bg
         << (got.bold ? " bold" : "") << (got.blink ? " blink" : "") << ", want fg " << want.fg
         << " bg " << want.bg << (want.bold ? " bold" : "") << (want.blink ? " blink" : "");
}

std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(col " << p.col << ", row " << p.row << ")";
}

VtScreen::VtScreen(int cols, int rows, Answer answer)
    : cols_(cols), rows_(rows), answer_(std::move(answer)) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtScreen::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() {
  vterm_free(vt_);
}

void VtScreen::on_output(const char* bytes, std::size_t len, void* self) {
  auto* screen = static_cast<VtScreen*>(self);
  if (screen->answer_) screen->answer_(bytes, len);
}

void VtScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtScreen::resize(int cols, int rows) {
  vterm_set_size(vt_, rows, cols);
  cols_ = cols;
  rows_ = rows;
}

void VtScreen::set_utf8(bool on) {
  vterm_set_utf8(vt_, on ? 1 : 0);
  // The text's decoding is chosen at a reset.
  vterm_screen_reset(screen_, 1);
}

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
  slave_ = pty->slave;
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
    close(report[1]);
    report_ = report[0];
    if (read(report_, &pid_, sizeof pid_) != static_cast<ssize_t>(sizeof pid_)) {
      fail_setup("reading the program's pid");
    }
  }
}

PtySession::~PtySession() {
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

std::unique_ptr<VtScreen> PtySession::replay(std::size_t bytes) const {
  auto screen = std::make_unique<VtScreen>(options_.cols, options_.rows);
  screen->feed(std::string_view(output_).substr(0, bytes));
  return screen;
}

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
  flush_to_master();
}

void PtySession::pump_once(milliseconds limit) {
  flush_to_master();
  if (master_ < 0) {
    std::this_thread::sleep_for(limit);
    return;
  }
  pollfd fd{master_, static_cast<short>(POLLIN | (to_master_.empty() ? 0 : POLLOUT)), 0};
  int ready = poll(&fd, 1, static_cast<int>(limit.count()));
  if (ready > 0) read_available();
}

void PtySession::pump(milliseconds duration) {
  auto deadline = Clock::now() + duration;
  for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
    pump_once(std::chrono::ceil<milliseconds>(deadline - now));
  }
  read_available();
}

void PtySession::resize(int cols, int rows) {
  read_available();
  vt_.resize(cols, rows);
  options_.cols = cols;
  options_.rows = rows;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (ioctl(slave_, TIOCSWINSZ, &size) < 0) fail_setup("TIOCSWINSZ");
}

void PtySession::send(std::string_view bytes) {
  to_master_.append(bytes);
  auto deadline = Clock::now() + kDefaultTimeout;
  flush_to_master();
  while (!to_master_.empty() && Clock::now() < deadline) pump_once(milliseconds(10));
  read_available();
}

testing::AssertionResult PtySession::wait_for(std::string_view what,
                                              const std::function<bool()>& done,
                                              milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    read_available();
    if (done()) return testing::AssertionSuccess();
    if (reap()) {
      read_available();
      if (done()) return testing::AssertionSuccess();
      return testing::AssertionFailure()
             << "program ended (" << describe_status(*status_) << ") before " << what << "\n"
             << screen_dump();
    }
    auto now = Clock::now();
    if (now >= deadline) {
      return testing::AssertionFailure()
             << "timed out after " << timeout.count() << " ms waiting for " << what << "\n"
             << screen_dump();
    }
    pump_once(std::min(milliseconds(20), std::chrono::ceil<milliseconds>(deadline - now)));
  }
}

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
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // After the name: state, then fields 4 to 13, then user and system time.
  std::istringstream fields(line.substr(close + 2));
  std::string skip;
  for (int i = 3; i <= 13; ++i) fields >> skip;
  long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return user + system;
}

namespace {

testing::AssertionResult switch_foreground(pid_t leader, int signal, int master, pid_t program,
                                           bool to_program) {
  if (leader == program) return testing::AssertionFailure() << "no leader: session_leader is set";
  ::kill(leader, signal);
  const auto deadline = Clock::now() + kDefaultTimeout;
  for (;;) {
    pid_t group = 0;
    if (ioctl(master, TIOCGPGRP, &group) == 0 && (group == program) == to_program) {
      return testing::AssertionSuccess();
    }
    if (Clock::now() >= deadline) {
      return testing::AssertionFailure() << "the foreground is still group " << group;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
}

}  // namespace

testing::AssertionResult PtySession::move_to_background() {
  return switch_foreground(child_, SIGUSR1, master_, pid_, false);
}

testing::AssertionResult PtySession::move_to_foreground() {
  return switch_foreground(child_, SIGUSR2, master_, pid_, true);
}

void PtySession::close_master() {
  read_available();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

testing::AssertionResult PtySession::wait_exit(int* status, milliseconds timeout) {
  auto ended = wait_for(
      "the program to end", [this] { return reap(); }, timeout);
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::kill(child_, SIGKILL);
    return ended;
  }
  read_available();
  *status = *status_;
  return testing::AssertionSuccess();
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

Cell VtScreen::cell(int col, int row) const {
  return vtcell::cell_at(screen_, col, row);
}

std::string VtScreen::row_text(int row) const {
  std::string text;
  for (int col = 1; col <= cols_; ++col) {
    VTermScreenCell c{};
    if (vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c) == 0) break;
    if (c.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      append_utf8(text, static_cast<char32_t>(c.chars[i]));
    }
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

Position VtScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col + 1, pos.row + 1};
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

std::string VtScreen::rows_dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    out += label + row_text(row) + "|\n";
  }
  return out;
}

testing::AssertionResult rows_are(const VtScreen& screen, int from,
                                  const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = from + static_cast<int>(i);
    std::string want = rows[i];
    want.erase(want.find_last_not_of(' ') + 1);
    if (screen.row_text(row) != want) {
      return testing::AssertionFailure()
             << "row " << row << " is \"" << screen.row_text(row) << "\", want \"" << want << "\"\n"
             << screen.rows_dump();
    }
  }
  return testing::AssertionSuccess();
}

TempFile::TempFile(std::string_view contents) {
  std::string name = testing::TempDir() + "termtest_XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0) fail_setup("mkstemp");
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

namespace {

// The cells of `got` look like those of `want` in the same places.
testing::AssertionResult cells_alike(const VtScreen& got, const VtScreen& want) {
  for (int row = 1; row <= got.rows(); ++row) {
    for (int col = 1; col <= got.cols(); ++col) {
      Cell a = got.cell(col, row);
      const Cell b = want.cell(col, row);
      if (b.ch == U' ' && a.ch == U' ') {
        a.fg = b.fg;
        a.bold = b.bold;
        a.blink = b.blink;
      }
      if (auto same_cell = same(a, b); !same_cell) {
        return same_cell << " at column " << col << ", row " << row << "\ngot:\n"
                         << got.rows_dump() << "want:\n"
                         << want.rows_dump();
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace

testing::AssertionResult looks_alike(const VtScreen& got, const VtScreen& want) {
  if (got.cols() != want.cols() || got.rows() != want.rows()) {
    return testing::AssertionFailure() << "sizes differ";
  }
  if (auto cells = cells_alike(got, want); !cells) return cells;
  if (got.cursor() != want.cursor()) {
    return testing::AssertionFailure()
           << "cursor at " << got.cursor() << ", want " << want.cursor();
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult shows_top_left_of(const VtScreen& got, const VtScreen& want) {
  if (got.cols() > want.cols() || got.rows() > want.rows()) {
    return testing::AssertionFailure() << "larger than what it should show";
  }
  if (auto cells = cells_alike(got, want); !cells) return cells;
  const Position nearest = nearest_cell(got, want.cursor());
  if (got.cursor() != nearest) {
    return testing::AssertionFailure() << "cursor at " << got.cursor() << ", want " << nearest;
  }
  return testing::AssertionSuccess();
}

Position nearest_cell(const VtScreen& screen, Position p) {
  return Position{std::min(p.col, screen.cols()), std::min(p.row, screen.rows())};
}

namespace {

// Any colours: an erase of the whole screen or a row move colours whole rows.
testing::AssertionResult blank(const Cell& cell) {
  if (cell.ch == U' ') return testing::AssertionSuccess();
  return testing::AssertionFailure() << "got '" << static_cast<char>(cell.ch) << "'";
}

}  // namespace

testing::AssertionResult stays_within(std::string_view bytes, int cols, int rows, int big_cols,
                                      int big_rows) {
  if (!bytes.starts_with(termdemo::kRedraw)) {
    return testing::AssertionFailure() << "no redraw first: " << escaped(bytes.substr(0, 40));
  }
  VtScreen small(cols, rows), big(big_cols, big_rows);
  small.feed(bytes);
  big.feed(bytes);
  for (int row = 1; row <= big_rows; ++row) {
    for (int col = 1; col <= big_cols; ++col) {
      const Cell got = big.cell(col, row);
      const bool inside = col <= cols && row <= rows;
      auto same_cell = inside ? same(got, small.cell(col, row)) : blank(got);
      if (!same_cell) {
        return same_cell << " at column " << col << ", row " << row << " of the big one\nsmall:\n"
                         << small.rows_dump() << "big:\n"
                         << big.rows_dump();
      }
    }
  }
  if (small.cursor() != big.cursor()) {
    return testing::AssertionFailure() << "cursor at " << small.cursor() << " on the small one, "
                                       << big.cursor() << " on the big";
  }
  return testing::AssertionSuccess();
}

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

testing::AssertionResult settings_as_before(const PtySession& pty) {
  const termios now = pty.settings_now();
  if (same_settings(pty.settings_before(), now)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "before: " << describe_settings(pty.settings_before())
                                     << "\nafter:  " << describe_settings(now);
}

bool is_raw(const termios& t) {
  return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 &&
         (t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP)) == 0 &&
         (t.c_oflag & OPOST) == 0 && (t.c_cflag & CSIZE) == CS8 && t.c_cc[VMIN] <= 1 &&
         t.c_cc[VTIME] == 0;
}

std::size_t count_of(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos;
       at = haystack.find(needle, at + needle.size())) {
    ++count;
  }
  return count;
}

namespace termdemo {

std::size_t menus_drawn(const PtySession& pty) {
  return count_of(pty.output(), kMenu.back());
}

bool at_fresh_prompt(const PtySession& pty) {
  for (int row = 1; row <= static_cast<int>(kMenu.size()); ++row) {
    if (pty.row_text(row) != kMenu[static_cast<std::size_t>(row - 1)]) return false;
  }
  for (int row = 11; row <= pty.rows(); ++row) {
    if (!pty.row_text(row).empty()) return false;
  }
  return pty.cursor() == Position{1, 11};
}

testing::AssertionResult wait_for_menu(PtySession& pty, std::size_t count) {
  return pty.wait_for("menu pass " + std::to_string(count) + " at a fresh prompt",
                      [&] { return menus_drawn(pty) >= count && at_fresh_prompt(pty); });
}

testing::AssertionResult start_option(PtySession& pty, std::string_view digit,
                                      std::string_view prompt) {
  auto menu = wait_for_menu(pty);
  if (!menu) return menu;
  choose(pty, digit);
  return pty.wait_for(prompt, [&] {
    return pty.row_text(11) == digit && pty.row_text(12) == prompt &&
           pty.cursor() == Position{1, 13};
  });
}

void expect_ends_with_0(PtySession& pty, std::string_view keys) {
  pty.send(keys);
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), "exit status 0");
}

void expect_line_discarded_then_menu(PtySession& pty, int row, const std::string& before,
                                     const std::string& typed) {
  pty.send(typed);
  ASSERT_TRUE(pty.wait_for("the last line echoed on row " + std::to_string(row),
                           [&] { return pty.row_text(row) == before + typed; }));
  EXPECT_EQ(menus_drawn(pty), 1u);
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

std::size_t choose(PtySession& pty, std::string_view line) {
  const std::size_t mark = pty.bytes_received();
  pty.send(std::string(line) + "\r");
  return mark;
}

std::unique_ptr<VtScreen> before_clear(PtySession& pty, std::size_t mark, int n) {
  constexpr std::string_view kClear = "\x1b[2J";
  const bool seen = pty.wait_for("whole-screen clear " + std::to_string(n), [&] {
    return count_of(pty.output_since(mark), kClear) >= static_cast<std::size_t>(n);
  });
  EXPECT_TRUE(seen);
  std::size_t at = mark;
  for (int i = 0; i < n && seen; ++i) at = pty.output().find(kClear, i == 0 ? at : at + 1);
  return pty.replay(seen ? at : pty.bytes_received());
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, std::size_t width) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at < line.size(); at += width) rows.push_back(line.substr(at, width));
    if (line.empty() || line.size() % width == 0) rows.emplace_back();
  }
  return rows;
}

std::vector<std::string> menu_lines() {
  return {kMenu.begin(), kMenu.end()};
}

}  // namespace termdemo

}  // namespace termtest

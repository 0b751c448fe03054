#pragma once
// The console's terminal system calls: what the descriptors are, the saved settings and
// raw mode, the window size, the cursor-position question, and reading, waiting and
// writing; only which terminal a descriptor names is asked in descriptors.cpp. Works on
// any pair of descriptors, so tests can use a pty.
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cursor_answer.hpp"
#include "console/input_port.hpp"
#include "console/key_source.hpp"
#include "console/keyboard.hpp"

namespace termdemo::console {

struct TerminalSize {
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  // The terminal has more rows or columns than the console uses: its own scrolling
  // and line deletion are not ours.
  bool taller = false;
  bool wider = false;
};

class Terminal {
 public:
  Terminal(int in_fd, int out_fd);
  // Signal handlers hold on to the one there is.
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool output_is_terminal() const { return output_tty_; }
  bool input_is_terminal() const { return input_tty_; }
  // Standard input is a terminal, and the same device as the output when that is one.
  bool input_is_same_terminal() const { return same_terminal_; }

  // Saves the output terminal's settings and sets raw mode, without discarding input.
  void enter_raw_mode();
  // The terminal's own interrupt, quit and suspend keys stay in force in raw mode: they
  // raise their signals instead of reaching the keyboard. Before or during raw mode.
  void keep_signal_keys(bool on);
  // Puts the saved settings back for good; async-signal-safe.
  void restore();

  // Async-signal-safe, around a stop from outside. The saved settings go back while the
  // program is stopped; raw mode comes back once it is continued in the foreground, and
  // then `resume` is true: the screen must be drawn again. Continued in the background,
  // the terminal is left to the job in the foreground, untouched (a change would stop us
  // again by SIGTTOU); the continue that brings us back to the foreground takes it.
  void suspend();
  bool resume();

  // 0 means 80 or 25; no answer means 80 by 25; more than 255 is taken as 255.
  TerminalSize size() const;

  // Sends the question (with `prefix` in the same write; `prefix` alone when no answer
  // could be read) and waits up to `limit` for each piece of the answer. When the answer
  // comes on standard input, `keys` reads it and keeps the keys typed around it; the
  // terminal's other messages are dropped.
  std::optional<CursorPosition> ask_cursor(std::string_view prefix, std::string_view question,
                                           KeySource& keys, Instant limit = kAnswerWait);

  void write_out(std::string_view bytes) const;

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }

 private:
  int in_fd_, out_fd_;
  bool output_tty_ = false, input_tty_ = false, same_terminal_ = false;
  // Raw mode is wanted from start-up to shutdown, and in force when active.
  volatile sig_atomic_t raw_wanted_ = 0, raw_active_ = 0;
  bool signal_keys_ = false;
  termios saved_settings_{}, raw_settings_{};
};

// Wakes a wait from a signal handler: the handler writes a byte, the wait polls for it.
class Wakeup {
 public:
  // False when no pipe could be made; the waits then only wake for input.
  bool open();
  void signal() const;  // async-signal-safe; nothing before the pipe is open
  int fd() const { return read_fd_; }

 private:
  // A handler may come while the pipe is being opened.
  std::atomic<int> read_fd_{-1}, write_fd_{-1};
};

// A descriptor as an input port. Reads never block where the descriptor is one of our
// own, opened without blocking; on a shared one a read follows a wait or a check that
// input is there. A wait without a limit, or one for a key, serves the wake-up pipe
// meanwhile: it takes the runtime's step again (a redraw after a continue) and waits on.
//
// The pipe and the own description are opened at the first such long wait, not before:
// at start-up they took a tenth of the time to the first screen, which needs neither.
class DescriptorPort final : public InputPort {
 public:
  explicit DescriptorPort(int fd) : fd_(fd) {}
  ~DescriptorPort() override;
  DescriptorPort(const DescriptorPort&) = delete;
  DescriptorPort& operator=(const DescriptorPort&) = delete;

  // Opened, and served, from the first long wait on.
  void serve_wakeups(Wakeup& wakeup) { wakeup_ = &wakeup; }
  int fd() const { return fd_; }
  // Reads through a non-blocking description of its own of the same input from the first
  // long wait on, when one can be had.
  void use_own_later() { own_wanted_ = true; }
  // The input is the controlling terminal of the session this process leads: its hang-up
  // ends the process by SIGHUP, whichever the process sees first, the signal or the read
  // that fails.
  void end_by_hang_up() { hang_up_ends_ = true; }

  Instant now() override;
  bool wait(Instant deadline) override { return wait_serving(deadline, deadline == kNoLimit); }
  bool wait_for_key(Instant deadline) override { return wait_serving(deadline, true); }
  long read(char* bytes, std::size_t size) override;
  void sleep_until(Instant moment) override;
  void before_wait() override;

 private:
  bool wait_serving(Instant deadline, bool serve_wakeups);
  void open_for_long_waits();

  int fd_;
  int wake_fd_ = -1;
  Wakeup* wakeup_ = nullptr;  // not yet opened
  bool own_wanted_ = false;   // not yet opened
  bool own_ = false;
  bool ready_ = false;  // the last wait saw input, so a read will not block
  bool hung_ = false;   // ... or saw only a hang-up or a failure: a read that finds nothing ends
  bool hang_up_ends_ = false;
};

// Standard input as the keyboard's byte source: reads of up to 256 bytes, each wait, and
// each pause that has to sleep, after the runtime's step before a wait.
class TerminalInput final : public ByteSource {
 public:
  explicit TerminalInput(int fd) : port_(fd), keys_(port_) {}
  void serve_wakeups(Wakeup& wakeup) { port_.serve_wakeups(wakeup); }
  // On a terminal: reads through a description of its own, opened without blocking, so
  // that no read can block where another process took the input that a wait saw, out of
  // the wake-up's reach. Its flags are ours alone: a shell shares the other one. Until the
  // first long wait the shared one serves, each read after a check.
  void use_own_descriptor();

  bool wait_byte(std::uint8_t& byte) override { return keys_.wait_byte(byte); }
  bool poll_byte(std::uint8_t& byte) override { return keys_.poll_byte(byte); }
  void pause() override { keys_.pause(); }
  Instant now() override { return keys_.now(); }
  Got wait_byte_until(std::uint8_t& byte, Instant deadline) override {
    return keys_.wait_byte_until(byte, deadline);
  }
  Got peek() override { return keys_.peek(); }

  KeySource& keys() { return keys_; }

 private:
  DescriptorPort port_;
  KeySource keys_;
};

// True when a byte can be read from `fd` without blocking (or the read would fail).
bool input_ready(int fd);

}  // namespace termdemo::console

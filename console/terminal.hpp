#pragma once
// The one file that makes terminal system calls: what the descriptors are, the saved
// settings and raw mode, the window size, the cursor-position question, and reading,
// waiting and writing. Works on any pair of descriptors, so tests can use a pty.
#include <signal.h>
#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/cursor_answer.hpp"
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
  // could be read) and waits up to `timeout_ms` for each piece of the answer. The keys
  // typed ahead, before the question or around the answer, go to `typed_ahead` when they
  // came from standard input; the terminal's other messages are dropped.
  std::optional<CursorPosition> ask_cursor(std::string_view prefix, std::string_view question,
                                           std::string& typed_ahead, int timeout_ms = 1000);

  void write_out(std::string_view bytes) const;

  int in_fd() const { return in_fd_; }
  int out_fd() const { return out_fd_; }

 private:
  int in_fd_, out_fd_;
  bool output_tty_ = false, input_tty_ = false, same_terminal_ = false;
  // Raw mode is wanted from start-up to shutdown, and in force when active.
  volatile sig_atomic_t raw_wanted_ = 0, raw_active_ = 0;
  termios saved_settings_{}, raw_settings_{};
};

// Wakes a wait from a signal handler: the handler writes a byte, the wait polls for it.
class Wakeup {
 public:
  // False when no pipe could be made; the waits then only wake for input.
  bool open();
  void signal() const;  // async-signal-safe
  int fd() const { return read_fd_; }

 private:
  int read_fd_ = -1, write_fd_ = -1;
};

// Standard input as the keyboard's byte source: reads of up to 256 bytes and the 10 ms
// pause, each wait and pause after the runtime's step before a wait. A wait woken by
// `wake_fd` takes that step again (a redraw after a continue) and waits on.
class TerminalInput final : public ByteSource {
 public:
  explicit TerminalInput(int fd) : fd_(fd) {}
  void set_wake_fd(int fd) { wake_fd_ = fd; }

  bool wait_byte(std::uint8_t& byte) override;
  bool poll_byte(std::uint8_t& byte) override;
  void pause() override;

  void add_typed_ahead(std::string_view bytes) { raw_.append(bytes); }

 private:
  bool take(std::uint8_t& byte);
  bool read_piece(bool wait);
  void wait_for_input();

  static constexpr std::size_t kPiece = 256;
  int fd_;
  int wake_fd_ = -1;
  std::string raw_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// True when a byte can be read from `fd` without blocking (or the read would fail).
bool input_ready(int fd);

}  // namespace termdemo::console

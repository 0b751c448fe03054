#pragma once
// Everything the console's signal handlers touch, in one object made once and never
// copied: the terminal (descriptors, saved and raw settings, raw flags), the wake-up pipe,
// the busy flag of the held output, the events a handler leaves for the next wait, and the
// program's choice of the default colours at its end.
#include <atomic>

#include "console/terminal.hpp"

namespace termdemo::console {

class SignalState {
 public:
  // One bit each. A handler sets the bit and writes the wake-up byte; the next wait, or
  // the next flush before it, acts on it.
  enum class Event : unsigned {
    kContinued = 1u << 0,  // back in the foreground in raw mode: draw the screen again
    kResized = 1u << 1,    // the terminal's size changed: read it, draw the screen again
  };

  SignalState(int in_fd, int out_fd) : terminal_(in_fd, out_fd) {}
  SignalState(const SignalState&) = delete;
  SignalState& operator=(const SignalState&) = delete;

  Terminal& terminal() { return terminal_; }
  const Terminal& terminal() const { return terminal_; }
  Wakeup& wakeup() { return wakeup_; }

  // Async-signal-safe.
  void post(Event event) {
    events_.fetch_or(static_cast<unsigned>(event));
    wakeup_.signal();
  }
  // True once per post.
  bool take(Event event) {
    const auto bit = static_cast<unsigned>(event);
    return (events_.fetch_and(~bit) & bit) != 0;
  }

  // While the held output is being changed or written: a fault handler then leaves it
  // alone rather than send half-built bytes.
  class Busy {
   public:
    explicit Busy(SignalState& state) : state_(state) { ++state_.busy_; }
    ~Busy() { --state_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    SignalState& state_;
  };
  bool busy() const { return busy_ != 0; }

  // True the first time only: after a fault the held output goes out once.
  bool first_fault_output() { return !fault_output_sent_.exchange(true); }

  // The program's choice of the terminal's default colours at its end, and whether the
  // reset has gone out: once, whichever way out comes first.
  void set_reset_at_exit(bool on) { reset_at_exit_ = on; }
  bool first_exit_reset() { return reset_at_exit_ && !exit_reset_sent_.exchange(true); }

  // The terminal may show the cursor hidden: set before a hide goes out, cleared once a show
  // has. True once per set, for whichever way out or stop comes first to show it again.
  void set_cursor_may_be_hidden(bool may) { cursor_may_be_hidden_ = may; }
  bool take_cursor_may_be_hidden() { return cursor_may_be_hidden_.exchange(false); }

 private:
  static_assert(std::atomic<unsigned>::is_always_lock_free &&
                std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

  Terminal terminal_;
  Wakeup wakeup_;
  std::atomic<unsigned> events_{0};
  std::atomic<int> busy_{0};
  std::atomic<bool> fault_output_sent_{false};
  std::atomic<bool> reset_at_exit_{false};
  std::atomic<bool> exit_reset_sent_{false};
  std::atomic<bool> cursor_may_be_hidden_{false};
};

}  // namespace termdemo::console

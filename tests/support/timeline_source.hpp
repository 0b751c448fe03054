#pragma once
// A keyboard on a virtual clock, for the key decoder's tests, fuzzer and benchmark, and an
// input port on one for the byte source that feeds it: no test waits for a real clock.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "console/input_port.hpp"
#include "console/keyboard.hpp"
#include "console/short_names.hpp"

namespace testsupport {

struct Arrival {
  std::uint8_t byte;
  int at_ms;
};

// Every byte of `bytes`, arriving at `at_ms`.
std::vector<Arrival> burst(std::string_view bytes, int at_ms = 0);

// Pauses advance the clock by 10 ms; waiting jumps it to the next arrival.
class TimelineSource final : public con::ByteSource {
 public:
  explicit TimelineSource(std::vector<Arrival> timeline) : timeline_(std::move(timeline)) {}

  bool wait_byte(std::uint8_t& byte) override;
  bool poll_byte(std::uint8_t& byte) override;
  void pause() override;
  con::Instant now() override { return std::chrono::milliseconds(now_ms); }
  // A deadline between two milliseconds counts as the one before.
  Got wait_byte_until(std::uint8_t& byte, con::Instant deadline) override;
  Got peek() override;

  // From the first arrival again, the clock back at 0.
  void rewind();
  // Bytes taken so far.
  std::size_t taken() const { return next_; }

  int now_ms = 0;
  int pauses = 0;
  int calls = 0;  // of all three operations

 private:
  std::vector<Arrival> timeline_;
  std::size_t next_ = 0;
};

// The same timeline behind an input port: a read takes whatever has arrived by now, a wait
// jumps the clock to the next arrival or to its deadline, a sleep moves it on. After the
// last arrival a wait without a limit is the end of input.
class TimelinePort final : public con::InputPort {
 public:
  // With `ends`, the input ends after the last arrival: a read then finds the end.
  explicit TimelinePort(std::vector<Arrival> timeline, bool ends = false)
      : timeline_(std::move(timeline)), ended_(ends && timeline_.empty()), ends_(ends) {}

  con::Instant now() override { return now_; }
  bool wait(con::Instant deadline) override;
  long read(char* bytes, std::size_t size) override;
  void sleep_until(con::Instant moment) override;
  void before_wait() override { ++steps; }

  // As the program's own work takes time.
  void advance_to(con::Instant moment);
  int now_ms() const;

  int sleeps = 0;
  int steps = 0;  // of the step before each wait or sleep
  int waits = 0;

 private:
  std::vector<Arrival> timeline_;
  std::size_t next_ = 0;
  con::Instant now_{};
  bool ended_ = false;
  bool ends_ = false;
};

}  // namespace testsupport

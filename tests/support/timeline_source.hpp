#pragma once
// A keyboard on a virtual clock, for the key decoder's tests, fuzzer and benchmark: no
// test waits for a real clock.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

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

}  // namespace testsupport

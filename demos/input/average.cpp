#include <cstdint>

#include "demos.hpp"

namespace termdemo {

void DemoAverage() {
  write_line("Please enter three numbers:");
  const std::int32_t first = read_integer();
  const std::int32_t second = read_integer();
  const std::int32_t third = read_integer();
  discard_line();
  // Wider than 32 bits, so the sum of any three is exact.
  const std::int64_t sum = std::int64_t{first} + second + third;
  const double average = static_cast<double>(sum) / 3.0;
  write_line("Their average is ", average);
  discard_line();
}

}  // namespace termdemo

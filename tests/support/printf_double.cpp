/*
 * Formats the magnitude alone, then widens the exponent and puts the sign in front.
 */
#include "support/printf_double.hpp"

#include <cmath>
#include <cstdio>

namespace testsupport {

std::string printf_double_text(double value) {
  char text[40];
  const int n = std::snprintf(text, sizeof text, "%.14E", std::fabs(value));
  std::string magnitude(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  // The 2 skips the E and the exponent's sign: E+00 has two digits, so one zero goes in.
  const std::size_t digits = magnitude.size() - (magnitude.find('E') + 2);
  if (digits < 3) magnitude.insert(magnitude.size() - digits, 3 - digits, '0');
  return (std::signbit(value) ? "-" : " ") + magnitude;
}

}  // namespace testsupport

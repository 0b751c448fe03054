#pragma once
// Number text: the decimal writer for places that must not allocate (the runtime error
// report, the control sequences a signal handler still sends), the rules by which a text
// reads as a 32-bit integer, and the fixed 22-character form of a double.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "termdemo/text_io.hpp"

namespace termdemo::runtime {

// Writes the decimal digits of `value` at `out` and returns the end. Async-signal-safe.
inline char* put_decimal(char* out, unsigned value) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0) *out++ = digits[--n];
  return out;
}

// An integer read takes at most this many characters as its number text.
inline constexpr std::size_t kMaxNumberText = 255;

// What a number text reads as: `error` is 0, or the runtime error number with `value` 0.
struct IntegerText {
  std::int32_t value = 0;
  int error = 0;
};

// The whole of `text`: optional sign, optional base prefix, one or more digits of the
// base, within the 32-bit limits.
IntegerText integer_from_text(std::string_view text);

// Writes `value` in its kDoubleTextSize characters, sign or blank, d.dddddddddddddd, "E",
// exponent sign, three exponent digits, and returns the end. The digits are the binary
// value rounded to the nearest, a tie to the even digit, whatever the rounding mode or
// the locale. Infinities and not-a-number come out as words right-aligned in the same 22
// characters.
char* put_double(char* out, double value);

}  // namespace termdemo::runtime

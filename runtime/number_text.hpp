#pragma once
// Number text for places that must not allocate: the runtime error report, the control
// sequences a signal handler still sends.

namespace rt {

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

}  // namespace rt

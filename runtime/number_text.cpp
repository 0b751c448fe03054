#include "runtime/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "termdemo/exit.hpp"

namespace termdemo::runtime {

namespace {

// The value of a digit character, or 16 when it is no digit of any base.
unsigned digit_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 16;
}

struct BasePrefix {
  std::string_view text;
  unsigned base;
};

// Written directly after the sign; without one the base is 10. A lone 0 is a digit.
constexpr BasePrefix kBasePrefixes[] = {
    {"$", 16}, {"%", 2}, {"&", 8}, {"0x", 16}, {"0X", 16}, {"x", 16}, {"X", 16},
};

// Takes a base prefix off the front of `text` and returns its base.
unsigned take_base(std::string_view& text) {
  for (const BasePrefix& prefix : kBasePrefixes) {
    if (text.starts_with(prefix.text)) {
      text.remove_prefix(prefix.text.size());
      return prefix.base;
    }
  }
  return 10;
}

}  // namespace

IntegerText integer_from_text(std::string_view text) {
  constexpr IntegerText kRefused{0, kErrorInvalidNumber};
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const unsigned base = take_base(text);
  if (text.empty()) return kRefused;
  // Base 10 is a signed range; the other bases take any 32-bit pattern.
  const std::uint64_t limit = base != 10 ? 0xFFFFFFFFu : negative ? 2147483648u : 2147483647u;
  std::uint64_t value = 0;
  for (const char c : text) {
    const unsigned digit = digit_value(static_cast<unsigned char>(c));
    if (digit >= base) return kRefused;
    value = value * base + digit;
    if (value > limit) return kRefused;
  }
  std::uint32_t pattern = static_cast<std::uint32_t>(value);
  if (negative) pattern = 0u - pattern;
  return {static_cast<std::int32_t>(pattern), 0};
}

char* put_double(char* out, double value) {
  if (!std::isfinite(value)) {
    const std::string_view word = std::isnan(value) ? "Nan" : value < 0 ? "-Inf" : "+Inf";
    const std::size_t blanks = kDoubleTextSize - word.size();
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, word.data(), word.size());
    return out + kDoubleTextSize;
  }
  // "d.<14 digits>e+XX", or three exponent digits; the library rounds correctly,
  // carry into a new leading digit included.
  char text[32];
  const auto result =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 14);
  constexpr std::size_t kMantissa = 16;  // d, point, 14 digits
  const char* const exponent = text + kMantissa + 2;
  const char* const end = result.ptr;
  const std::size_t exponent_digits = static_cast<std::size_t>(end - exponent);
  // A negative zero is no negative value: it writes like zero.
  *out++ = value < 0 ? '-' : ' ';
  out = std::copy(text, text + kMantissa, out);
  *out++ = 'E';
  *out++ = text[kMantissa + 1];
  for (std::size_t i = exponent_digits; i < 3; ++i) *out++ = '0';
  return std::copy(exponent, end, out);
}

}  // namespace termdemo::runtime

#include "runtime/number_text.hpp"

#include <bit>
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

namespace {

// The double's text is worked out here from its bits, exactly: the C++ runtime's own
// formatting asks the maths library for the rounding mode, and loading that library
// alone cost a tenth of start-up; the C library's depends on the locale.

// A non-negative integer of up to kWords 32-bit words, lowest first: enough for the
// largest ratio below, 10 to the 324 times a 53-bit significand, and ten times more.
class BigNumber {
 public:
  static constexpr int kWords = 40;

  explicit BigNumber(std::uint64_t value) {
    while (value != 0) {
      words_[size_++] = static_cast<std::uint32_t>(value);
      value >>= 32;
    }
  }

  void multiply(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      carry += std::uint64_t{words_[i]} * factor;
      words_[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) words_[size_++] = static_cast<std::uint32_t>(carry);
  }

  void multiply_by_power_of_ten(int power) {
    for (; power >= 9; power -= 9) multiply(1000000000);
    std::uint32_t rest = 1;
    for (; power > 0; --power) rest *= 10;
    multiply(rest);
  }

  void shift_left(int bits) {
    if (size_ == 0) return;
    const int whole = bits / 32;
    const int part = bits % 32;
    words_[size_] = 0;
    if (part != 0) {
      for (int i = size_; i > 0; --i) {
        words_[i] = (words_[i] << part) | (words_[i - 1] >> (32 - part));
      }
      words_[0] <<= part;
      if (words_[size_] != 0) ++size_;
    }
    if (whole != 0) {
      for (int i = size_ - 1; i >= 0; --i) words_[i + whole] = words_[i];
      for (int i = 0; i < whole; ++i) words_[i] = 0;
      size_ += whole;
    }
  }

  // Below zero, zero or above zero as this is less than, equal to or greater than `other`.
  int compare(const BigNumber& other) const {
    if (size_ != other.size_) return size_ < other.size_ ? -1 : 1;
    for (int i = size_ - 1; i >= 0; --i) {
      if (words_[i] != other.words_[i]) return words_[i] < other.words_[i] ? -1 : 1;
    }
    return 0;
  }

  // `other` times `factor` must not be greater.
  void subtract_times(const BigNumber& other, std::uint32_t factor) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t take =
          (i < other.size_ ? std::uint64_t{other.words_[i]} * factor : 0) + borrow;
      const auto low = static_cast<std::uint32_t>(take);
      borrow = (take >> 32) + (words_[i] < low ? 1 : 0);
      words_[i] -= low;
    }
    while (size_ != 0 && words_[size_ - 1] == 0) --size_;
  }

  // `other` must not be greater.
  void subtract(const BigNumber& other) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      const std::uint64_t take = (i < other.size_ ? other.words_[i] : 0) + borrow;
      borrow = words_[i] < take ? 1 : 0;
      words_[i] = static_cast<std::uint32_t>(words_[i] - take);
    }
    while (size_ != 0 && words_[size_ - 1] == 0) --size_;
  }

  // How many times `divisor` goes into this, when that is below ten; this keeps the rest.
  // The guess from the top words never exceeds the digit and, with the divisor's top bit
  // set (see top_bit_set), falls short by one at most.
  int take_digit(const BigNumber& divisor) {
    const int n = divisor.size_;
    const std::uint64_t top =
        (size_ > n ? std::uint64_t{words_[n]} << 32 : 0) | (size_ >= n ? words_[n - 1] : 0);
    auto digit = static_cast<std::uint32_t>(top / (std::uint64_t{divisor.words_[n - 1]} + 1));
    if (digit != 0) subtract_times(divisor, digit);
    while (compare(divisor) >= 0) {
      subtract(divisor);
      ++digit;
    }
    return static_cast<int>(digit);
  }

  // Shifts left until the top word's top bit is set; returns the shift.
  int top_bit_set() {
    const int shift = std::countl_zero(words_[size_ - 1]);
    shift_left(shift);
    return shift;
  }

 private:
  std::uint32_t words_[kWords + 1] = {};
  int size_ = 0;
};

constexpr int kSignificant = 15;

struct Scientific {
  std::uint8_t digits[kSignificant] = {};
  int exponent = 0;
};

// |value| rounded to 15 significant digits, the nearest, a tie to the even last digit.
Scientific scientific_of(double value) {
  Scientific s;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>(bits >> 52 & 0x7FF);
  std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0 && significand == 0) return s;
  int binary_exponent = -1074;
  if (biased != 0) {
    significand |= std::uint64_t{1} << 52;
    binary_exponent = biased - 1075;
  }
  // |value| = numerator / denominator, scaled by 10 to the decimal exponent into [1, 10).
  // The first guess at that exponent is off by one at most, either way.
  const int top_bit = binary_exponent + std::bit_width(significand) - 1;
  int decimal_exponent = top_bit * 1233 >> 12;
  BigNumber numerator(significand);
  BigNumber denominator(1);
  if (binary_exponent > 0) numerator.shift_left(binary_exponent);
  if (binary_exponent < 0) denominator.shift_left(-binary_exponent);
  if (decimal_exponent > 0) denominator.multiply_by_power_of_ten(decimal_exponent);
  if (decimal_exponent < 0) numerator.multiply_by_power_of_ten(-decimal_exponent);
  if (numerator.compare(denominator) < 0) {
    numerator.multiply(10);
    --decimal_exponent;
  } else {
    BigNumber ten_times = denominator;
    ten_times.multiply(10);
    if (numerator.compare(ten_times) >= 0) {
      denominator = ten_times;
      ++decimal_exponent;
    }
  }
  numerator.shift_left(denominator.top_bit_set());
  for (int i = 0; i < kSignificant; ++i) {
    if (i != 0) numerator.multiply(10);
    s.digits[i] = static_cast<std::uint8_t>(numerator.take_digit(denominator));
  }
  numerator.shift_left(1);
  const int half = numerator.compare(denominator);
  if (half > 0 || (half == 0 && s.digits[kSignificant - 1] % 2 != 0)) {
    int i = kSignificant - 1;
    for (; i >= 0 && s.digits[i] == 9; --i) s.digits[i] = 0;
    if (i >= 0) {
      ++s.digits[i];
    } else {
      s.digits[0] = 1;
      ++decimal_exponent;
    }
  }
  s.exponent = decimal_exponent;
  return s;
}

}  // namespace

char* put_double(char* out, double value) {
  if (!std::isfinite(value)) {
    const std::string_view word = std::isnan(value) ? "Nan" : value < 0 ? "-Inf" : "+Inf";
    const std::size_t blanks = kDoubleTextSize - word.size();
    std::memset(out, ' ', blanks);
    std::memcpy(out + blanks, word.data(), word.size());
    return out + kDoubleTextSize;
  }
  // A negative zero is no negative value: it writes like zero.
  *out++ = value < 0 ? '-' : ' ';
  const Scientific s = scientific_of(value);
  *out++ = static_cast<char>('0' + s.digits[0]);
  *out++ = '.';
  for (int i = 1; i < kSignificant; ++i) *out++ = static_cast<char>('0' + s.digits[i]);
  *out++ = 'E';
  *out++ = s.exponent < 0 ? '-' : '+';
  const int exponent = s.exponent < 0 ? -s.exponent : s.exponent;
  *out++ = static_cast<char>('0' + exponent / 100);
  *out++ = static_cast<char>('0' + exponent / 10 % 10);
  *out++ = static_cast<char>('0' + exponent % 10);
  return out;
}

}  // namespace termdemo::runtime

// Number texts: which texts read as which 32-bit integers, and the 22 characters of a
// double.
#include "runtime/number_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_names.hpp"
#include "support/printf_double.hpp"
#include "termdemo/exit.hpp"

namespace {

struct IntegerCase {
  std::string_view text;
  int error;
  std::int32_t value;
};

constexpr int kOk = 0;
constexpr int kBad = rt::kErrorInvalidNumber;

// A refused text leaves the value 0.
constexpr IntegerCase kIntegerCases[] = {
    {"0", kOk, 0},
    {"+7", kOk, 7},
    {"007", kOk, 7},
    {"-0", kOk, 0},
    {"2147483647", kOk, 2147483647},
    {"-2147483648", kOk, -2147483647 - 1},
    {"+0002147483647", kOk, 2147483647},
    {"$FFFFFFFF", kOk, -1},
    {"-$FFFFFFFF", kOk, 1},
    {"$7fffffff", kOk, 2147483647},
    {"$80000000", kOk, -2147483647 - 1},
    {"-$80000000", kOk, -2147483647 - 1},
    {"$10", kOk, 16},
    {"%11", kOk, 3},
    {"%11111111111111111111111111111111", kOk, -1},
    {"&7", kOk, 7},
    {"-&777", kOk, -511},
    {"&37777777777", kOk, -1},
    {"0x1F", kOk, 31},
    {"0X1f", kOk, 31},
    {"x1", kOk, 1},
    {"-X2", kOk, -2},
    {"+$a", kOk, 10},
    {"0x0", kOk, 0},
    {"12abc", kBad, 0},
    {"1.5", kBad, 0},
    {"1,5", kBad, 0},
    {"1e3", kBad, 0},
    {"0b101", kBad, 0},
    {"--5", kBad, 0},
    {"+-5", kBad, 0},
    {"$-10", kBad, 0},
    {"-", kBad, 0},
    {"+", kBad, 0},
    {"$", kBad, 0},
    {"-$", kBad, 0},
    {"0x", kBad, 0},
    {"x", kBad, 0},
    {"%", kBad, 0},
    {"&", kBad, 0},
    {"$0x10", kBad, 0},
    {"2147483648", kBad, 0},
    {"-2147483649", kBad, 0},
    {"99999999999", kBad, 0},
    {"$100000000", kBad, 0},
    {"-$100000000", kBad, 0},
    {"%2", kBad, 0},
    {"&8", kBad, 0},
    {"$G", kBad, 0},
    {"abc", kBad, 0},
    {"7\xff", kBad, 0},
    {"", kBad, 0},
};

TEST(IntegerFromText, ReadsEveryTextOfTheTableAsItsValueOrRefusesIt) {
  for (const IntegerCase& c : kIntegerCases) {
    const rt::IntegerText got = rt::integer_from_text(c.text);
    EXPECT_EQ(got.error, c.error) << "text: \"" << c.text << "\"";
    EXPECT_EQ(got.value, c.value) << "text: \"" << c.text << "\"";
  }
}

// Leading zeros never count towards a limit, however many there are.
TEST(IntegerFromText, LeadingZerosUpToTheLongestText) {
  const std::string zeros(rt::kMaxNumberText - 10, '0');
  EXPECT_EQ(rt::integer_from_text(zeros + "2147483647").value, 2147483647);
  EXPECT_EQ(rt::integer_from_text("-" + zeros + "2147483648").value, -2147483647 - 1);
  EXPECT_EQ(rt::integer_from_text(zeros + "2147483648").error, kBad);
}

std::string double_text(double value) {
  char text[rt::kDoubleTextSize + 1] = {};
  char* const end = rt::put_double(text, value);
  EXPECT_EQ(end - text, static_cast<std::ptrdiff_t>(rt::kDoubleTextSize)) << value;
  return std::string(text, end);
}

struct AverageCase {
  std::int64_t sum;
  std::string_view text;
};

// Every sum of the worked examples, the average being sum / 3.0.
constexpr AverageCase kAverageCases[] = {
    {6, " 2.00000000000000E+000"},          {4, " 1.33333333333333E+000"},
    {-5, "-1.66666666666667E+000"},         {0, " 0.00000000000000E+000"},
    {1, " 3.33333333333333E-001"},          {2, " 6.66666666666667E-001"},
    {-2, "-6.66666666666667E-001"},         {61, " 2.03333333333333E+001"},
    {601, " 2.00333333333333E+002"},        {2147483648, " 7.15827882666667E+008"},
    {6442450941, " 2.14748364700000E+009"}, {-6442450944, "-2.14748364800000E+009"},
    {26, " 8.66666666666667E+000"},         {30, " 1.00000000000000E+001"},
    {-1, "-3.33333333333333E-001"},
};

TEST(DoubleText, TheAverageOfEachSumIs22Characters) {
  for (const AverageCase& c : kAverageCases) {
    EXPECT_EQ(double_text(static_cast<double>(c.sum) / 3.0), c.text) << "sum: " << c.sum;
  }
}

struct DoubleCase {
  double value;
  std::string_view text;
};

// Values no average takes still come out as 22 characters.
const DoubleCase kOtherDoubles[] = {
    {-0.0, " 0.00000000000000E+000"},
    {9.999999999999999, " 1.00000000000000E+001"},
    {-9.9999999999999995e-2, "-1.00000000000000E-001"},
    {1e10, " 1.00000000000000E+010"},
    {std::numeric_limits<double>::max(), " 1.79769313486232E+308"},
    {std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324"},
    {std::numeric_limits<double>::infinity(), "                  +Inf"},
    {-std::numeric_limits<double>::infinity(), "                  -Inf"},
    {std::numeric_limits<double>::quiet_NaN(), "                   Nan"},
    {-std::numeric_limits<double>::quiet_NaN(), "                   Nan"},
};

TEST(DoubleText, ValuesNoAverageTakes) {
  for (const DoubleCase& c : kOtherDoubles) {
    EXPECT_EQ(double_text(c.value), c.text) << "value: " << c.value;
  }
}

double from_bits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// Up to `ulps` neighbours on either side of each positive finite value, and the value.
void add_with_neighbours(std::vector<double>& values, double value, int ulps) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  for (int d = -ulps; d <= ulps; ++d) {
    const double near = from_bits(bits + static_cast<std::uint64_t>(static_cast<std::int64_t>(d)));
    if (std::isfinite(near) && near > 0) values.push_back(near);
  }
}

// Values that lie exactly halfway between two 15-digit decimals: a 16-digit integer d
// ending in 5 over 10 to the p is a double exactly when 5 to the p divides d, so each is
// q * 2^-p for an odd q = d / 5^p.
std::vector<double> exact_ties() {
  std::vector<double> ties;
  for (std::uint64_t d = 1000000000000005; d < 1000000000020000; d += 10) {
    ties.push_back(static_cast<double>(d));
  }
  for (std::uint64_t d = 9007199254740985; d > 9007199254730000; d -= 10) {
    ties.push_back(static_cast<double>(d));
  }
  for (std::uint64_t d = 10000000000000050; d < 10000000000200000; d += 100) {
    ties.push_back(static_cast<double>(d));  // even and below 2^54: exact
  }
  std::uint64_t five_to_p = 1;
  for (int p = 1; p <= 22; ++p) {
    five_to_p *= 5;
    std::uint64_t q = (999999999999999 + five_to_p) / five_to_p;  // the least q with 16 digits
    if (q % 2 == 0) ++q;
    for (int n = 0; n < 200 && q * five_to_p < 10000000000000000; ++n, q += 2) {
      ties.push_back(std::ldexp(static_cast<double>(q), -p));
    }
  }
  return ties;
}

TEST(DoubleText, TheTiesAreExactlyHalfway) {
  for (const double tie : exact_ties()) {
    char text[64];
    std::snprintf(text, sizeof text, "%.40E", tie);
    // d.<14 digits> then the 5 and nothing after it.
    const std::string_view after = std::string_view(text).substr(16);
    EXPECT_TRUE(after.starts_with('5') && after.find_first_not_of('0', 1) == after.find('E'))
        << text;
  }
}

// Every power of two, ten and their neighbours, the subnormals' edges, the ties, the
// carries into a new leading digit, then many values from a fixed-seed generator: bit
// patterns over the whole range, magnitudes like an average's, and averages themselves.
std::vector<double> checked_doubles() {
  std::vector<double> values;
  for (int e = -1074; e <= 1023; ++e) add_with_neighbours(values, std::ldexp(1.0, e), 1);
  for (int e = -323; e <= 308; ++e) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", e);
    add_with_neighbours(values, std::strtod(text, nullptr), 8);
  }
  for (std::uint64_t bits = 1; bits <= 2000; ++bits) values.push_back(from_bits(bits));
  add_with_neighbours(values, std::numeric_limits<double>::min(), 1000);
  add_with_neighbours(values, std::numeric_limits<double>::max(), 1000);
  for (const double tie : exact_ties()) add_with_neighbours(values, tie, 1);
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 100000; ++i) {
    const double value = from_bits(random() & 0x7FFFFFFFFFFFFFFF);
    if (std::isfinite(value)) values.push_back(value);
  }
  std::uniform_real_distribution<double> like_an_average(1e-2, 1e10);
  for (int i = 0; i < 20000; ++i) values.push_back(like_an_average(random));
  for (int i = 0; i < 20000; ++i) {
    const auto n = [&random] { return std::int64_t{static_cast<std::int32_t>(random())}; };
    values.push_back(static_cast<double>(n() + n() + n()) / 3.0);
  }
  return values;
}

TEST(DoubleText, AgreesWithPrintfOverManyValues) {
  int wrong = 0;
  for (const double value : checked_doubles()) {
    for (const double signed_value : {value, -value}) {
      if (signed_value == 0) continue;
      const std::string got = double_text(signed_value);
      const std::string want = testsupport::printf_double_text(signed_value);
      if (got != want && ++wrong <= 20) {
        ADD_FAILURE() << std::hexfloat << signed_value << ": \"" << got << "\", want \"" << want
                      << "\"";
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

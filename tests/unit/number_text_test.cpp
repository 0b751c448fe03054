// Number texts: which texts read as which 32-bit integers, and the 22 characters of a
// double.
#include "runtime/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "console/short_names.hpp"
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

}  // namespace

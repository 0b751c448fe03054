// The attribute arithmetic of the colour operations, applied in sequence.
#include "console/attribute.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/short_names.hpp"

namespace {

using Op = std::function<std::uint8_t(std::uint8_t)>;

// Binds the colour now and leaves the attribute open, so a two-argument operation fits in the same
// list as the ones that take only an attribute.
Op text_color(std::uint8_t c) {
  return [c](std::uint8_t a) { return con::text_color(a, c); };
}
Op text_background(std::uint8_t c) {
  return [c](std::uint8_t a) { return con::text_background(a, c); };
}
const Op kHigh = con::high_video;
const Op kLow = con::low_video;
const Op kNorm = con::norm_video;

TEST(Attribute, OperationsInSequence) {
  struct Case {
    const char* name;
    std::uint8_t from;
    std::vector<Op> ops;
    std::vector<int> after_each;
  };
  // The expected bytes hold the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
  // in bit 7. TextColor 20 on 7 keeps 20 mod 16 = 4 and sets blink because 20 is above 15, giving
  // 0x84.
  const std::vector<Case> cases = {
      {"TextColor 15 is White without blink", 0x87, {text_color(15)}, {15}},
      {"TextColor 20 is red blinking", 7, {text_color(20)}, {0x84}},
      {"TextColor 255 keeps the background", 0x27, {text_color(255)}, {0xAF}},
      {"TextColor below 16 switches blink off", 0xA7, {text_color(4)}, {0x24}},
      {"TextBackground 8 is black", 0x2F, {text_background(8)}, {0x0F}},
      {"TextBackground 9 is blue, blink kept", 0x8F, {text_background(9)}, {0x9F}},
      {"NormVideo from anything", 0xFF, {kNorm}, {7}},
      {"HighVideo on 15 stays", 15, {kHigh}, {15}},
      {"LowVideo on 15", 15, {kLow}, {7}},
      {"LowVideo then HighVideo on 9", 9, {kLow, kHigh}, {1, 9}},
      {"HighVideo on White on Green blinks", 47, {kHigh}, {175}},
      {"LowVideo on White on Green blinks", 47, {kLow}, {167}},
      {"LowVideo on black clears blink", 0x8F, {kLow}, {7}},
      {"option 3 entering with 7", 7, {kLow, kHigh, kNorm}, {7, 15, 7}},
      {"option 4",
       9,
       {text_color(15), text_background(2), text_background(6), text_background(0)},
       {15, 47, 111, 15}},
      {"option 5 entering with 15", 15, {text_color(4), text_color(15), text_color(9)}, {4, 15, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t a = c.from;
    std::vector<int> got;
    // The assignment inside the call records each result and also hands it to the next operation,
    // so order matters: option 4 goes 9, 15, 47 (0x2F), 111 (0x6F), 15.
    for (const Op& op : c.ops) got.push_back(a = op(a));
    // Comparing whole vectors also fails a row whose operations and expected values differ in
    // number.
    EXPECT_EQ(got, c.after_each);
  }
}

}  // namespace

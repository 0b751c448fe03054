// Fuzzes the 22-character text of a double against the C library's: for every finite value
// but -0, the sign ('-' or a blank), then printf("%.14E") of its magnitude with the
// exponent widened to three digits. Input: eight bytes a value, as its bit pattern; the
// first twelve bytes also as three 32-bit integers, whose exact sum divided by 3.0 is the
// average option 8 writes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/short_names.hpp"
#include "runtime/number_text.hpp"
#include "support/printf_double.hpp"

namespace {

void check(double value) {
  if (!std::isfinite(value) || (value == 0 && std::signbit(value))) return;
  char text[rt::kDoubleTextSize + 1] = {};
  const char* end = rt::put_double(text, value);
  const std::string_view got(text, static_cast<std::size_t>(end - text));
  const std::string want = testsupport::printf_double_text(value);
  if (got.size() != rt::kDoubleTextSize || got != want) {
    std::fprintf(stderr, "fuzz_double: %a gives \"%.*s\", want \"%s\"\n", value,
                 static_cast<int>(got.size()), got.data(), want.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t at = 0; at + 8 <= size; at += 8) {
    double value;
    std::memcpy(&value, data + at, sizeof value);
    check(value);
  }
  if (size >= 12) {
    std::int32_t n[3];
    std::memcpy(n, data, sizeof n);
    check(static_cast<double>(std::int64_t{n[0]} + n[1] + n[2]) / 3.0);
  }
  return 0;
}

// Fuzzes integer reading: integer_from_text on arbitrary texts, and read_integer through
// the text stream on arbitrary lines. Both are compared with a reference written here from
// the reading rules (sign, the base prefixes $ % & 0x 0X x X, digits of the base, the
// 32-bit limits, separators 0 to 32 across lines, number texts of at most 255
// characters): the same value, or the same refusal. read_line after chosen reads checks
// that each read stops where the rules say. A refused text ends the program, so the
// stream is followed up to the first text the reference refuses; that one and the texts
// after it are checked through integer_from_text alone.
// Input: byte 0 says after which of the first eight reads to read the rest of the line;
// the rest is the input text, lines ended by line feeds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <string_view>

#include "console/short_names.hpp"
#include "runtime/devices.hpp"
#include "runtime/number_text.hpp"
#include "support/escaped.hpp"
#include "termdemo/exit.hpp"
#include "termdemo/text_io.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "fuzz_integer: %s, text \"%s\"\n", what, testsupport::escaped(text).c_str());
  std::abort();
}

struct Reading {
  std::int32_t value = 0;
  bool refused = false;
};

int digit_of(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Reading reference(std::string_view t) {
  const Reading refused{0, true};
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  } else if (!t.empty() && (t[0] == '$' || t[0] == 'x' || t[0] == 'X')) {
    base = 16;
    t.remove_prefix(1);
  } else if (!t.empty() && t[0] == '%') {
    base = 2;
    t.remove_prefix(1);
  } else if (!t.empty() && t[0] == '&') {
    base = 8;
    t.remove_prefix(1);
  }
  if (t.empty()) return refused;
  const long long limit = base != 10 ? 4294967295LL : negative ? 2147483648LL : 2147483647LL;
  long long value = 0;
  bool beyond = false;
  for (const char c : t) {
    const int d = digit_of(c);
    if (d < 0 || d >= base) return refused;
    // Once past the limit the text is refused; stay small so nothing overflows.
    value = value * base + d;
    if (value > limit) {
      beyond = true;
      value = limit + 1;
    }
  }
  if (beyond) return refused;
  const std::uint32_t pattern = static_cast<std::uint32_t>(negative ? -value : value);
  return {static_cast<std::int32_t>(pattern), false};
}

void check_text(std::string_view text) {
  const Reading want = reference(text);
  const rt::IntegerText got = rt::integer_from_text(text);
  if (want.refused) {
    if (got.error != rt::kErrorInvalidNumber || got.value != 0) fail("should be refused", text);
  } else if (got.error != 0 || got.value != want.value) {
    fail(got.error != 0 ? "refused a number" : "wrong value", text);
  }
}

// Lines as a file gives them: each ended by a line feed, a last one without it too.
class Lines final : public rt::InputDevice {
 public:
  explicit Lines(std::string_view text) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      lines_.emplace_back(text.substr(0, end));
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
  }
  bool read_line(std::string& line) override {
    if (lines_.empty()) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }

 private:
  std::deque<std::string> lines_;
};

bool is_separator(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

void check_stream(std::uint8_t rest_after, std::string_view input) {
  Lines lines(input);
  rt::set_standard_input(&lines);
  // Where the reference stands in the input as a whole; line feeds are separators too.
  std::size_t at = 0;
  bool following = true;
  for (int read = 0;; ++read) {
    while (at < input.size() && is_separator(input[at])) ++at;
    if (at == input.size()) {
      if (following &&
          (rt::read_integer() != 0 || !rt::input_ended() || !rt::read_line().empty())) {
        fail("no number at the end, and no more lines", "");
      }
      break;
    }
    std::size_t end = at;
    while (end < input.size() && end - at < rt::kMaxNumberText && !is_separator(input[end])) ++end;
    const std::string_view text = input.substr(at, end - at);
    check_text(text);
    at = end;
    if (!following) continue;
    const Reading want = reference(text);
    if (want.refused) {
      following = false;
      continue;
    }
    if (rt::read_integer() != want.value) fail("read_integer differs", text);
    if (read < 8 && (rest_after >> read & 1) != 0) {
      const std::size_t line_end = std::min(input.find('\n', at), input.size());
      if (rt::read_line() != input.substr(at, line_end - at)) fail("rest of line differs", text);
      at = line_end;
    }
  }
  rt::set_standard_input(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  check_text(input);
  check_stream(data[0], input);
  return 0;
}

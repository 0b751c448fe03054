// The screen's search for the next byte it acts on: the word-at-a-time scan and, where the
// processor has it, the SSE2 one, each held against the plain byte loop; the quick test
// for any byte below 32, and the copy that makes the same test.
#include "console/scan.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_names.hpp"
#include "support/escaped.hpp"

namespace {

using Scan = std::size_t (*)(std::string_view);

struct ScanUnderTest {
  const char* name;
  Scan scan;
};

std::vector<ScanUnderTest> scans() {
  std::vector<ScanUnderTest> all = {{"words", con::placed_run_words},
                                    {"placed_run", con::placed_run}};
#if defined(__SSE2__)
  all.push_back({"sse2", con::placed_run_sse2});
#endif
  return all;
}

struct ScanCase {
  std::string bytes;
  std::size_t placed;
};

// `length` bytes of `fill`, with `byte` at `at` (none when at == length).
std::string with_byte_at(std::size_t length, char fill, std::size_t at, char byte) {
  std::string text(length, fill);
  if (at < length) text[at] = byte;
  return text;
}

std::vector<ScanCase> scan_cases() {
  std::vector<ScanCase> cases = {
      {"", 0},
      {"abc", 3},
      {"\n", 0},
      // Other control bytes, DEL and high bytes are placed like text.
      {"\x01\x07\x0b\x0c\x1a\x1c\x1f\x7f\x80\x9b\xff", 11},
      // A blank right above a control byte, where a borrow can flag it, then a line end.
      {std::string("\x1f  \x1f  \n", 7), 6},
      {std::string("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\r", 19), 18},
      // Bytes of 32 and above with the high bit set or not: none stops the scan.
      {"\xa0\x8a\x8d\x88\x89\x9b !~", 9},
  };
  const char acted[] = {'\n', '\r', '\b', '\t', '\x1b'};
  for (const char byte : acted) {
    // Every position in texts that take one, two and three steps of either scan, and the
    // rest that follows the last whole step.
    for (const std::size_t length : {7u, 8u, 15u, 16u, 17u, 31u, 32u, 33u, 47u, 48u, 70u}) {
      for (std::size_t at = 0; at <= length; ++at) {
        cases.push_back({with_byte_at(length, 'x', at, byte), at});
        // Control bytes placed as text before it do not hide it.
        std::string noisy = with_byte_at(length, '\x01', at, byte);
        cases.push_back({noisy, at});
      }
    }
  }
  return cases;
}

TEST(Scan, FindsTheFirstByteTheScreenActsOn) {
  const std::vector<ScanCase> cases = scan_cases();
  for (const ScanCase& c : cases) {
    ASSERT_EQ(con::placed_run_bytewise(c.bytes), c.placed) << testsupport::escaped(c.bytes);
    for (const ScanUnderTest& s : scans()) {
      EXPECT_EQ(s.scan(c.bytes), c.placed) << s.name << " on " << testsupport::escaped(c.bytes);
    }
  }
}

TEST(Scan, SseScanIsThereOnThisProcessor) {
  if (!con::kHaveSse2Scan) GTEST_SKIP() << "no SSE2 here: the word scan is the only one";
  EXPECT_EQ(scans().back().name, std::string_view("sse2"));
}

// Random texts with many low bytes, read at every alignment: each scan agrees with the
// byte loop. The seed is fixed, so every run checks the same texts.
TEST(Scan, AgreesWithTheByteLoopOnRandomTexts) {
  std::mt19937 random(16);
  for (int i = 0; i < 3000; ++i) {
    std::string text(random() % 100, 'x');
    const unsigned low_bytes = random() % 4;
    for (char& c : text) {
      const unsigned pick = random() % 64;
      if (pick < low_bytes) {
        c = static_cast<char>(random() % 32);
      } else if (pick < 8) {
        c = static_cast<char>(128 + random() % 128);
      } else {
        c = static_cast<char>(32 + random() % 95);
      }
    }
    for (std::size_t skip = 0; skip < 8 && skip <= text.size(); ++skip) {
      const std::string_view piece = std::string_view(text).substr(skip);
      const std::size_t want = con::placed_run_bytewise(piece);
      for (const ScanUnderTest& s : scans()) {
        ASSERT_EQ(s.scan(piece), want) << s.name << " on " << testsupport::escaped(piece);
      }
    }
  }
}

bool low_byte_in(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<std::uint8_t>(c) < 32; });
}

struct LowTestUnderTest {
  const char* name;
  bool (*test)(std::string_view);
};

std::vector<LowTestUnderTest> low_tests() {
  std::vector<LowTestUnderTest> all = {{"words", con::has_low_byte_words},
                                       {"has_low_byte", con::has_low_byte}};
#if defined(__SSE2__)
  all.push_back({"sse2", con::has_low_byte_sse2});
#endif
  return all;
}

// Texts of every length up to 100 that take each of the tests' loads, from any place and
// with one byte below 32 anywhere or none; the byte right under 32 and 32 itself among them.
std::vector<std::string> low_byte_texts() {
  std::vector<std::string> texts;
  for (std::size_t length = 0; length <= 100; ++length) {
    texts.push_back(std::string(length, ' '));
    texts.push_back(std::string(length, '\xff'));
    for (std::size_t at = 0; at < length; ++at) {
      for (const char low : {'\0', '\x1f', '\n'}) {
        texts.push_back(with_byte_at(length, 'x', at, low));
        // A high byte right after it: the word test's borrow must not hide it.
        std::string high = with_byte_at(length, '\x80', at, low);
        texts.push_back(high);
      }
    }
  }
  return texts;
}

TEST(Scan, TellsWhetherAnyByteIsBelow32) {
  for (const std::string& text : low_byte_texts()) {
    const bool want = low_byte_in(text);
    for (const LowTestUnderTest& t : low_tests()) {
      ASSERT_EQ(t.test(text), want) << t.name << " on " << testsupport::escaped(text);
    }
  }
}

// The copy into two places and the test in one: a text with no byte below 32 reaches both
// whole, nothing around it changed; one with such a byte changes neither.
TEST(Scan, CopiesOnlyTextWithNoByteBelow32) {
  constexpr std::size_t kGuard = 32;
  for (const std::string& text : low_byte_texts()) {
    if (text.empty()) continue;
    for (std::size_t skip = 0; skip < 3; ++skip) {
      const std::string source = std::string(skip, 'y') + text;
      const std::string_view piece = std::string_view(source).substr(skip);
      std::string first(text.size() + 2 * kGuard, '#'), second = first;
      const std::string untouched = first;
      const bool copied = con::copy_if_plain(piece, first.data() + kGuard, second.data() + kGuard);
      ASSERT_EQ(copied, !low_byte_in(text)) << testsupport::escaped(text);
      const std::string want =
          copied ? std::string(kGuard, '#') + text + std::string(kGuard, '#') : untouched;
      ASSERT_EQ(first, want) << testsupport::escaped(text);
      ASSERT_EQ(second, want) << testsupport::escaped(text);
    }
  }
}

}  // namespace

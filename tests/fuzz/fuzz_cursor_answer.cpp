// Fuzzes the sorting of what arrives during the cursor question. Checks:
//  - the answer and the keys are the same however the bytes are split into reads, and
//    whichever moment, between two of them, the question went out;
//  - the keys are the input's own bytes in their order: nothing invented or reordered;
//  - without an Escape every byte is a key, and no answer comes from before the question;
//  - each key has the time of a read, never earlier than the key before it.
// Input: the first byte places the question among the others (its value modulo their
// count plus one); the rest is what the terminal's input holds, in order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cursor_answer.hpp"
#include "console/short_names.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_cursor_answer: %s\n", what);
  std::abort();
}

struct Sorted {
  std::optional<con::CursorPosition> answer;
  std::string keys;
  bool settled;
};

// `piece` bytes a read; 0 feeds everything after the question at once.
Sorted sort(std::string_view before, std::string_view after, std::size_t piece) {
  con::AnswerScanner scanner;
  scanner.feed(before);
  scanner.question_sent();
  if (piece == 0) piece = after.size() + 1;
  con::Instant read{};
  for (std::size_t at = 0; at < after.size(); at += piece) {
    read += con::Instant(1);
    scanner.feed(after.substr(at, piece), read);
  }
  const bool settled = scanner.settled();
  std::vector<con::Instant> times;
  Sorted sorted{scanner.answer(), scanner.take_keys(&times), settled};
  if (times.size() != sorted.keys.size()) fail("keys and their times differ in number");
  for (std::size_t i = 0; i < times.size(); ++i) {
    if (i > 0 && times[i] < times[i - 1]) fail("a key earlier than the one before");
    if (times[i] > read) fail("a key's time from no read");
  }
  return sorted;
}

bool same(const Sorted& a, const Sorted& b) {
  if (a.answer.has_value() != b.answer.has_value() || a.keys != b.keys) return false;
  if (a.settled != b.settled) return false;
  return !a.answer || (a.answer->column == b.answer->column && a.answer->row == b.answer->row);
}

bool is_subsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (const char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t asked = data[0] % (bytes.size() + 1);
  const std::string_view before = bytes.substr(0, asked), after = bytes.substr(asked);

  const Sorted whole = sort(before, after, 0);
  for (const std::size_t piece : {1, 2, 3, 7}) {
    if (!same(sort(before, after, piece), whole)) fail("a split into reads changed the result");
  }
  if (!is_subsequence(whole.keys, bytes)) fail("keys that are not the input's, in order");
  if (bytes.find('\x1b') == std::string_view::npos) {
    if (whole.keys != bytes) fail("a byte lost without an Escape");
    if (whole.answer) fail("an answer without an Escape");
  }
  if (whole.answer && after.find('R') == std::string_view::npos) {
    fail("an answer from before the question");
  }
  return 0;
}

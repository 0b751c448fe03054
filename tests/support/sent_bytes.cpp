#include "support/sent_bytes.hpp"

#include "support/utf8.hpp"

namespace testsupport {

namespace {

// The final bytes of the sequences the console sends: CUP, SGR, ED, ECH, DL, DECSTBM and
// the cursor question.
constexpr std::string_view kFinals = "HmJXMrn";

// The end of the sequence whose Escape is at `at`, or 0 when it is none of the console's.
std::size_t sequence_end(std::string_view sent, std::size_t at) {
  std::size_t i = at + 1;
  if (i == sent.size() || sent[i] != '[') return 0;
  for (++i; i < sent.size() && ((sent[i] >= '0' && sent[i] <= '9') || sent[i] == ';'); ++i) {
  }
  if (i == sent.size() || kFinals.find(sent[i]) == std::string_view::npos) return 0;
  return i + 1;
}

}  // namespace

std::size_t stray_byte(std::string_view sent) {
  for (std::size_t i = 0; i < sent.size();) {
    const auto b = static_cast<unsigned char>(sent[i]);
    if ((b >= ' ' && b < 127) || b == '\r' || b == '\n' || b == '\b') {
      ++i;
    } else if (b == 27) {
      const std::size_t end = sequence_end(sent, i);
      if (end == 0) return i;
      i = end;
    } else if (b >= 127) {
      const std::size_t length = whole_character(sent, i);
      if (length == 0) return i;
      i += length;
    } else {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace testsupport

/*
 * Writes bytes as readable text, trying the named table first, then printable ASCII, then hex.
 */
#include "support/escaped.hpp"

namespace testsupport {

namespace {

struct Named {
  char byte;
  const char* shown;
};

constexpr Named kNamed[] = {
    {'\\', "\\\\"}, {'\x1b', "\\e"}, {'\r', "\\r"}, {'\n', "\\n"}, {'\b', "\\b"}, {'\t', "\\t"},
};

void append_byte(std::string& out, char c) {
  for (const Named& n : kNamed) {
    if (n.byte == c) {
      out += n.shown;
      return;
    }
  }
  // Where char is signed, byte 0xE9 would be negative; as 233 it fails the printable test and
  // indexes kDigits with 14 and 9, giving \xe9.
  const auto b = static_cast<unsigned char>(c);
  if (b >= 32 && b < 127) {
    out.push_back(c);
    return;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out.push_back(kDigits[b >> 4]);
  out.push_back(kDigits[b & 15]);
}

}  // namespace

std::string escaped(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) append_byte(out, c);
  return out;
}

}  // namespace testsupport

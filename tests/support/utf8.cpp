/*
 * Decodes one character from its lead byte on, then checks the value as well as the byte pattern.
 */
#include "support/utf8.hpp"

namespace testsupport {

std::size_t whole_character(std::string_view bytes, std::size_t at) {
  // Below these a longer form spells a character a shorter one has.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  const auto b = static_cast<unsigned char>(bytes[at]);
  const std::size_t length = b >= 0xF8 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > bytes.size()) return 0;
  // The mask keeps the lead's payload bits: E2 82 AC has length 3 and mask 0x0F, so c goes from 2
  // to 0x82 to 0x20AC.
  char32_t c = b & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(bytes[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = c << 6 | (next & 0x3F);
  }
  const bool valid =
      c >= kLeast[length] && c >= 0xA0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
  return valid ? length : 0;
}

}  // namespace testsupport

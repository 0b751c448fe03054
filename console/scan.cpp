#include "console/scan.hpp"

#include <bit>

namespace termdemo::console {

namespace {

std::uint8_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// Only a byte below 32 can be one the screen acts on, so the fast scans look for those
// and check each one found.
using scan_detail::below_32;

std::uint64_t load_word(const char* bytes) {
  return scan_detail::load<std::uint64_t>(bytes);
}

// Where the first flag lies in memory, in bytes from the start of the word.
std::size_t first_in_memory(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return static_cast<std::size_t>(std::countr_zero(flags)) / 8;
  } else {
    return static_cast<std::size_t>(std::countl_zero(flags)) / 8;
  }
}

// The flags of the bytes from `skip` on, in memory order.
std::uint64_t from_byte(std::uint64_t flags, std::size_t skip) {
  if constexpr (std::endian::native == std::endian::little) {
    return flags & (~std::uint64_t{0} << (8 * skip));
  } else {
    return flags & (~std::uint64_t{0} >> (8 * skip));
  }
}

// The flags without the one first in memory.
std::uint64_t without_first(std::uint64_t flags) {
  if constexpr (std::endian::native == std::endian::little) {
    return flags & (flags - 1);
  } else {
    return flags & ~(std::uint64_t{1} << (63 - std::countl_zero(flags)));
  }
}

constexpr bool kWordOrderKnown =
    std::endian::native == std::endian::little || std::endian::native == std::endian::big;

}  // namespace

std::size_t placed_run_bytewise(std::string_view bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && !acts_on(byte_at(bytes, n))) ++n;
  return n;
}

std::size_t placed_run_words(std::string_view bytes) {
  const std::size_t size = bytes.size();
  if (!kWordOrderKnown || size < 8) return placed_run_bytewise(bytes);
  std::size_t n = 0;
  for (;;) {
    // The last few bytes are read as the end of the last whole word, the bytes before
    // them left out.
    const std::size_t base = n + 8 <= size ? n : size - 8;
    std::uint64_t flags = from_byte(below_32(load_word(bytes.data() + base)), n - base);
    for (; flags != 0; flags = without_first(flags)) {
      const std::size_t at = base + first_in_memory(flags);
      if (acts_on(byte_at(bytes, at))) return at;
    }
    n = base + 8;
    if (n == size) return size;
  }
}

}  // namespace termdemo::console

#pragma once
// How the fuzz targets turn input bytes into screen sizes and coordinates.
#include <cstdint>

namespace fuzz {

// Mostly small sizes, a few larger, and the largest the 8-bit coordinates allow.
inline std::uint8_t size_from(std::uint8_t b) {
  if (b < 0xF0) return static_cast<std::uint8_t>(1 + b % 40);
  if (b < 0xFC) return static_cast<std::uint8_t>(41 + (b - 0xF0) * 19);
  return b;
}

// 0 and one past the limit are refused, and worth trying; so are the largest values.
inline std::uint8_t coordinate(std::uint8_t b, std::uint8_t limit) {
  return static_cast<std::uint8_t>(b >= 250 ? b : b % (limit + 2));
}

}  // namespace fuzz

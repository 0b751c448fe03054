#pragma once
// The screen's search for the next byte it acts on rather than places. Text is almost
// never such a byte, so the search looks at many bytes a step: eight in a 64-bit word
// anywhere, sixteen in an SSE2 register where the processor has one. Both are kept apart
// so the tests can hold each against the plain byte loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/codes.hpp"

namespace con {

// Line feed, carriage return, backspace, tab and escape.
constexpr bool acts_on(std::uint8_t byte) {
  return byte == kLineFeed || byte == kCarriageReturn || byte == kBackspace || byte == kTab ||
         byte == kEscape;
}

// Each returns how many bytes from the start of `bytes` are placed as they are: the
// position of the first byte acted on, or the size when there is none.
std::size_t placed_run_bytewise(std::string_view bytes);
std::size_t placed_run_words(std::string_view bytes);
#if defined(__SSE2__)
inline constexpr bool kHaveSse2Scan = true;
std::size_t placed_run_sse2(std::string_view bytes);
#else
inline constexpr bool kHaveSse2Scan = false;
#endif

inline std::size_t placed_run(std::string_view bytes) {
#if defined(__SSE2__)
  if (bytes.size() >= 16) return placed_run_sse2(bytes);
#endif
  return placed_run_words(bytes);
}

}  // namespace con

#pragma once
// The screen's search for the next byte it acts on rather than places. Text is almost
// never such a byte, so the search looks at many bytes a step: eight in a 64-bit word
// anywhere, thirty-two in two SSE2 registers where the processor has them. Both are kept
// apart so the tests can hold each against the plain byte loop.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/codes.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <bit>
#endif

namespace termdemo::console {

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

namespace scan_detail {

// Bit i for byte i of the sixteen at `at` when it is below 32.
inline unsigned below_32_mask(const char* at) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(31)), v);
  return static_cast<unsigned>(_mm_movemask_epi8(low));
}

// The first byte acted on among those flagged in `mask`, counted from `base`; `none`
// when there is none.
inline std::size_t first_acted_on(std::string_view bytes, std::size_t base, unsigned mask,
                                  std::size_t none) {
  for (; mask != 0; mask &= mask - 1) {
    const std::size_t at = base + static_cast<std::size_t>(std::countr_zero(mask));
    if (acts_on(static_cast<std::uint8_t>(bytes[at]))) return at;
  }
  return none;
}

}  // namespace scan_detail

// Inline: it runs once for nearly every piece of text written.
inline std::size_t placed_run_sse2(std::string_view bytes) {
  const std::size_t size = bytes.size();
  if (size < 16) return placed_run_words(bytes);
  constexpr std::size_t kNone = ~std::size_t{0};
  const char* const data = bytes.data();
  std::size_t n = 0;
  // Two registers a step: a line of text is mostly one step and the rest.
  for (; n + 32 <= size; n += 32) {
    const unsigned mask =
        scan_detail::below_32_mask(data + n) | scan_detail::below_32_mask(data + n + 16) << 16;
    if (mask == 0) continue;
    const std::size_t at = scan_detail::first_acted_on(bytes, n, mask, kNone);
    if (at != kNone) return at;
  }
  if (n + 16 <= size) {
    const std::size_t at =
        scan_detail::first_acted_on(bytes, n, scan_detail::below_32_mask(data + n), kNone);
    if (at != kNone) return at;
    n += 16;
  }
  if (n == size) return size;
  // The rest, as the end of the last sixteen bytes, the bytes before it left out.
  const std::size_t base = size - 16;
  return scan_detail::first_acted_on(
      bytes, base, scan_detail::below_32_mask(data + base) & (~0u << (n - base)), size);
}

#else
inline constexpr bool kHaveSse2Scan = false;
#endif

inline std::size_t placed_run(std::string_view bytes) {
#if defined(__SSE2__)
  if (bytes.size() >= 16) return placed_run_sse2(bytes);
#endif
  return placed_run_words(bytes);
}

}  // namespace termdemo::console

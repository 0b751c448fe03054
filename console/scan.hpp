#pragma once
// The screen's search for the next byte it acts on rather than places. Text is almost
// never such a byte, so a text is first tested as a whole for any byte below 32, a few
// overlapping loads for a line of text; only a text that holds one is searched byte by
// byte for where it is, eight in a 64-bit word anywhere, thirty-two in two SSE2 registers
// where the processor has them. Each way is kept apart so the tests can hold it against
// the plain byte loop.
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace scan_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101;

// The high bit of every byte below 32. A borrow can also flag a byte right above such a
// byte, never hide one, nor flag a word that holds none.
constexpr std::uint64_t below_32(std::uint64_t word) {
  return (word - kOnes * 32) & ~word & kOnes * 0x80;
}

template <typename Word>
Word load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

}  // namespace scan_detail

// Whether any byte of `bytes` is below 32, a word at a time: the first and the last word
// overlap where the size is no multiple of eight.
inline bool has_low_byte_words(std::string_view bytes) {
  using scan_detail::below_32;
  using scan_detail::load;
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) {
      if (static_cast<std::uint8_t>(data[i]) < 32) return true;
    }
    return false;
  }
  if (size < 8) {
    const std::uint64_t word =
        load<std::uint32_t>(data) | std::uint64_t{load<std::uint32_t>(data + size - 4)} << 32;
    return below_32(word) != 0;
  }
  std::uint64_t flags = below_32(load<std::uint64_t>(data + size - 8));
  for (std::size_t n = 0; n + 8 < size; n += 8) flags |= below_32(load<std::uint64_t>(data + n));
  return flags != 0;
}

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

// Whether any byte of `bytes` is below 32: the smallest byte in each column of sixteen,
// the last sixteen bytes overlapping the others, is tested once at the end.
inline bool has_low_byte_sse2(std::string_view bytes) {
  const std::size_t size = bytes.size();
  if (size < 16) return has_low_byte_words(bytes);
  const auto load = [data = bytes.data()](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
  };
  __m128i least = load(size - 16);
  std::size_t n = 0;
  for (; n + 32 < size; n += 32) least = _mm_min_epu8(least, _mm_min_epu8(load(n), load(n + 16)));
  if (n + 16 < size) least = _mm_min_epu8(least, load(n));
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(31)), least);
  return _mm_movemask_epi8(low) != 0;
}

#else
inline constexpr bool kHaveSse2Scan = false;
#endif

inline bool has_low_byte(std::string_view bytes) {
#if defined(__SSE2__)
  return has_low_byte_sse2(bytes);
#else
  return has_low_byte_words(bytes);
#endif
}

// Text with no byte below 32 is placed after the quick test alone.
inline std::size_t placed_run(std::string_view bytes) {
  if (!has_low_byte(bytes)) return bytes.size();
#if defined(__SSE2__)
  if (bytes.size() >= 16) return placed_run_sse2(bytes);
#endif
  return placed_run_words(bytes);
}

namespace scan_detail {

template <typename Word, typename... To>
void store(Word word, std::size_t at, To*... to) {
  (std::memcpy(to + at, &word, sizeof word), ...);
}

// One to fifteen bytes: two loads, which overlap where the size is no power of two, or the
// first, middle and last byte.
template <typename... To>
[[gnu::always_inline]] inline bool copy_short_if_plain(const char* from, std::size_t size,
                                                       To*... to) {
  if (size >= 8) {
    const auto first = load<std::uint64_t>(from);
    const auto last = load<std::uint64_t>(from + size - 8);
    if ((below_32(first) | below_32(last)) != 0) return false;
    store(first, 0, to...);
    store(last, size - 8, to...);
    return true;
  }
  if (size >= 4) {
    const auto first = load<std::uint32_t>(from);
    const auto last = load<std::uint32_t>(from + size - 4);
    if (below_32(first | std::uint64_t{last} << 32) != 0) return false;
    store(first, 0, to...);
    store(last, size - 4, to...);
    return true;
  }
  const char first = from[0], middle = from[size / 2], last = from[size - 1];
  const auto low = [](char c) { return static_cast<std::uint8_t>(c) < 32; };
  if (low(first) || low(middle) || low(last)) return false;
  ((to[0] = first, to[size / 2] = middle, to[size - 1] = last), ...);
  return true;
}

#if defined(__SSE2__)
// Sixteen to sixty-four bytes in four registers, which overlap where there are fewer.
template <typename... To>
[[gnu::always_inline]] inline bool copy_sse2_if_plain(const char* from, std::size_t size,
                                                      To*... to) {
  const auto load = [from](std::size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
  };
  const std::size_t second = size > 32 ? 16 : 0;
  const std::size_t third = size > 32 ? size - 32 : size - 16;
  const std::size_t last = size - 16;
  const __m128i a = load(0), b = load(second), c = load(third), d = load(last);
  const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, _mm_set1_epi8(31)), least)) != 0) {
    return false;
  }
  const auto put = [](char* into, std::size_t at, __m128i bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + at), bytes);
  };
  ((put(to, 0, a), put(to, second, b), put(to, third, c), put(to, last, d)), ...);
  return true;
}
#endif

}  // namespace scan_detail

// Copies `text`, one byte at least, to each of `to` when it holds no byte below 32, from
// the very loads that test it where it is 64 bytes at most, and with no call at all where
// the processor has SSE2; copies nothing and returns false when it holds such a byte.
template <typename... To>
[[gnu::always_inline]] inline bool copy_if_plain(std::string_view text, To*... to) {
  const char* const from = text.data();
  const std::size_t size = text.size();
  if (size < 16) return scan_detail::copy_short_if_plain(from, size, to...);
#if defined(__SSE2__)
  if (size <= 64) return scan_detail::copy_sse2_if_plain(from, size, to...);
  if (has_low_byte_sse2(text)) return false;
  const auto copy = [from](std::size_t at, char* into) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(into + at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
  };
  for (std::size_t n = 0; n + 16 < size; n += 16) (copy(n, to), ...);
  (copy(size - 16, to), ...);
  return true;
#else
  if (has_low_byte_words(text)) return false;
  (std::memcpy(to, from, size), ...);
  return true;
#endif
}

}  // namespace termdemo::console

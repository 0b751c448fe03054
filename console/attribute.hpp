#pragma once
// The text attribute arithmetic. Values out of range are folded, never refused.
#include <cstdint>

#include "console/codes.hpp"

namespace termdemo::console {

// Colours above 15 blink.
constexpr std::uint8_t text_color(std::uint8_t attr, std::uint8_t colour) {
  return static_cast<std::uint8_t>((attr & kBackgroundMask) | (colour & kForegroundMask) |
                                   (colour > kForegroundMask ? kBlink : 0));
}

constexpr std::uint8_t text_background(std::uint8_t attr, std::uint8_t colour) {
  return static_cast<std::uint8_t>(((colour & kColourMask) << kBackgroundShift) |
                                   (attr & (kBlink | kForegroundMask)));
}

// Both pass the whole attribute, background and blink included, through text_color.
constexpr std::uint8_t high_video(std::uint8_t attr) {
  return text_color(attr, static_cast<std::uint8_t>(attr | kBright));
}
constexpr std::uint8_t low_video(std::uint8_t attr) {
  return text_color(attr, static_cast<std::uint8_t>(attr & (kBackgroundMask | kColourMask)));
}

constexpr std::uint8_t norm_video(std::uint8_t attr) {
  return text_background(text_color(attr, kDefaultForeground), kDefaultBackground);
}
static_assert(norm_video(0xFF) == kDefaultAttr);

}  // namespace termdemo::console

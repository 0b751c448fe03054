#pragma once
// The text attribute arithmetic: bits 0-3 foreground, 4-6 background, 7 blink. Values
// out of range are folded, never refused.
#include <cstdint>

namespace con {

constexpr std::uint8_t text_color(std::uint8_t attr, std::uint8_t colour) {
  return static_cast<std::uint8_t>((attr & 0x70) | (colour & 0x0F) | (colour > 15 ? 0x80 : 0));
}

constexpr std::uint8_t text_background(std::uint8_t attr, std::uint8_t colour) {
  return static_cast<std::uint8_t>(((colour & 7) << 4) | (attr & 0x8F));
}

// Both pass the whole attribute, background and blink included, through text_color.
constexpr std::uint8_t high_video(std::uint8_t attr) {
  return text_color(attr, static_cast<std::uint8_t>(attr | 0x08));
}
constexpr std::uint8_t low_video(std::uint8_t attr) {
  return text_color(attr, static_cast<std::uint8_t>(attr & 0x77));
}

constexpr std::uint8_t norm_video(std::uint8_t attr) {
  return text_background(text_color(attr, 7), 0);
}

}  // namespace con

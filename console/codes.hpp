#pragma once
// The console's vocabulary, named once: the parts of a text attribute and how its colours
// show on the terminal, and the control bytes that the screen, the keyboard and the line
// editor act on. A new colour mode starts here and in the SGR emitter, but the attribute
// is one byte in the screen model, the renderer and their tests as well.
#include <array>
#include <cstdint>
#include <string_view>

#include "termdemo/console.hpp"

namespace termdemo::console {

// A text attribute: bits 0-2 the colour, bit 3 bright (foregrounds 8 to 15), bits 4-6
// the background, bit 7 blink.
inline constexpr std::uint8_t kColourMask = 0x07;
inline constexpr std::uint8_t kBright = 0x08;
inline constexpr std::uint8_t kForegroundMask = kColourMask | kBright;
inline constexpr std::uint8_t kBackgroundMask = 0x70;
inline constexpr int kBackgroundShift = 4;
// Bit 7, blink, is the installed header's kBlink.

// What the terminal's default rendition shows: light grey on black, no blink.
inline constexpr std::uint8_t kDefaultAttr = 7;

constexpr std::uint8_t colour_of(std::uint8_t attr) {
  return attr & kColourMask;
}
constexpr std::uint8_t background_of(std::uint8_t attr) {
  return static_cast<std::uint8_t>((attr & kBackgroundMask) >> kBackgroundShift);
}
constexpr bool is_bright(std::uint8_t attr) {
  return (attr & kBright) != 0;
}
constexpr bool blinks(std::uint8_t attr) {
  return (attr & kBlink) != 0;
}

// The default attribute's colours show as the terminal's own default colours; the others
// come from its eight-colour palette: colour n is the palette colour whose digit stands
// at place n of "04261537".
inline constexpr std::uint8_t kDefaultForeground = colour_of(kDefaultAttr);
inline constexpr std::uint8_t kDefaultBackground = background_of(kDefaultAttr);
inline constexpr auto kPalette = [] {
  constexpr char kOrder[] = "04261537";
  std::array<std::uint8_t, 8> palette{};
  for (std::size_t n = 0; n < palette.size(); ++n) {
    palette[n] = static_cast<std::uint8_t>(kOrder[n] - '0');
  }
  return palette;
}();

// Control bytes, as typed and as written.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kCarriageReturn = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kDelete = 127;
// A special key is this byte, then its code.
inline constexpr std::uint8_t kSpecialKeyPrefix = 0;
inline constexpr std::uint8_t kBell = 7;

// What the terminal sends and is sent after an Escape, named once for the renderer that
// writes such sequences and the scanners that read the terminal's own.
// A control sequence: ESC [, parameter bytes, intermediate bytes, one final byte.
inline constexpr std::uint8_t kCsiIntroducer = '[';
inline constexpr std::uint8_t kParameterSeparator = ';';
// The final byte of the terminal's answer to the cursor question: ESC [ row ; column R.
inline constexpr std::uint8_t kCursorReportFinal = 'R';
constexpr bool is_parameter_byte(std::uint8_t c) {
  return c >= 0x30 && c <= 0x3f;
}
constexpr bool is_parameter_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_intermediate_byte(std::uint8_t c) {
  return c >= 0x20 && c <= 0x2f;
}
constexpr bool is_final_byte(std::uint8_t c) {
  return c >= 0x40 && c <= 0x7e;
}
// ESC O and one byte: a key's encoding in the terminal's application mode.
inline constexpr std::uint8_t kSs3Introducer = 'O';
// OSC, DCS, SOS, PM and APC: strings that run to a BEL or to ST, which is ESC and this.
inline constexpr std::string_view kStringIntroducers = "]PX^_";
inline constexpr std::uint8_t kStringTerminatorFinal = '\\';

}  // namespace termdemo::console

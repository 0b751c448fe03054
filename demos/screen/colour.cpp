// Options 3, 4 and 5: intensity, background and text colours. Nothing puts the
// attribute back: what a routine leaves stays in force.
#include "demos.hpp"

namespace termdemo {

namespace {

// TextBackground takes its colour modulo 8, so kLightBlue, 9, would give 1, blue, there.
constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kGreen = 2;
constexpr std::uint8_t kRed = 4;
constexpr std::uint8_t kBrown = 6;
constexpr std::uint8_t kLightBlue = 9;
constexpr std::uint8_t kWhite = 15;

}  // namespace

// The first two calls clear and set bit 3 of the current foreground: on black, 14 becomes 6, then
// 14 again; NormVideo gives 7 whatever came before.
void DemoVideo() {
  LowVideo();
  write_line("This is written with LowVideo");
  HighVideo();
  write_line("This is written with HighVideo");
  NormVideo();
  write_line("This is written with NormVideo");
}

void DemoTextBackground() {
  TextColor(kWhite);
  write_line("This is written in with the default background color");
  TextBackground(kGreen);
  write_line("This is written in with a Green background");
  TextBackground(kBrown);
  write_line("This is written in with a Brown background");
  // Only the background changes: the attribute goes from 111 to 15, white on black, not to 7.
  TextBackground(kBlack);
  write_line("Back with a black background");
}

void DemoTextColor() {
  write_line();
  write_line("This is written in the default color");
  TextColor(kRed);
  write_line("This is written in Red");
  TextColor(kWhite);
  write_line("This is written in White");
  // From 8 to 15 a foreground is bright without blink.
  TextColor(kLightBlue);
  write_line("This is written in Light Blue");
}

}  // namespace termdemo

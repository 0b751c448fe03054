#pragma once
// The lines bench/window_text writes, shared with the bench that checks the screen it
// leaves: 30 printable characters, the line's number and letters that change with it.
#include <array>
#include <cstddef>

namespace windowtext {

inline constexpr std::size_t kLineLength = 30;
// The window, 1-based and inclusive, on an 80 by 25 screen.
inline constexpr int kLeft = 21, kTop = 8, kRight = 60, kBottom = 17;

// "line 0000000042 " and then letters from one that moves with the number.
inline void fill(std::array<char, kLineLength>& line, long n) {
  line = {'l', 'i', 'n', 'e', ' '};
  long digits = n;
  for (std::size_t i = 14; i >= 5; --i) {
    line[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  line[15] = ' ';
  for (std::size_t i = 16; i < kLineLength; ++i) {
    line[i] = static_cast<char>('a' + (n + static_cast<long>(i)) % 26);
  }
}

}  // namespace windowtext

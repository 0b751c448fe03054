#pragma once
// The ten menu lines termdemo writes on every pass.
#include <array>
#include <string>
#include <string_view>

namespace expected {

inline constexpr std::array<std::string_view, 10> kMenu = {
    "0 - izlaz",
    "1 - Program to demonstrate the InsLine function.",
    "2 - Program to demonstrate the GotoXY function.",
    "3 - Program to demonstrate the LowVideo, HighVideo, NormVideo functions.",
    "4 - Program to demonstrate the TextBackground function.",
    "5 - Program to demonstrate the TextColor function.",
    "6 - Program to demonstrate the WhereX and WhereY functions.",
    "7 - Program to demonstrate the Window function.",
    "8 - average_of_three_numbers",
    "9 - Program to demonstrate the ReadKey function.",
};

// One pass: each line ends in one line feed.
inline std::string menu() {
  std::string text;
  for (const std::string_view line : kMenu) {
    text.append(line);
    text.push_back('\n');
  }
  return text;
}

}  // namespace expected

#pragma once
// The menu as the tests, the tools and the bench expect it: its lines and the rows it
// leaves to the prompt and the routines, all following from the lines in menu_lines.def.
#include <array>
#include <string>
#include <string_view>

namespace expected {

inline constexpr auto kMenu = std::to_array<std::string_view>({
#define MENU_LINE(text) text,
#include "menu_lines.def"
#undef MENU_LINE
});

// The menu fills rows 1 to kMenuRows from the top of the screen.
inline constexpr int kMenuRows = static_cast<int>(kMenu.size());
// The choice is typed on the row after the menu...
inline constexpr int kPromptRow = kMenuRows + 1;
// ...and a routine's output starts on the row after that.
inline constexpr int kFirstOutputRow = kPromptRow + 1;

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

#pragma once
// The decoder's table as the unit tests reach it: what a burst of bytes decodes to, every
// encoding the decoder knows, and the installed header's names for the special keys.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "support/timeline_source.hpp"

namespace unittest {

// What the keyboard gives for Escape and `bytes` arriving together, to the end of input.
inline std::vector<int> decoded(const std::string& bytes) {
  testsupport::TimelineSource source(testsupport::burst("\x1b" + bytes));
  con::Keyboard keyboard(source);
  std::vector<int> keys;
  while (const auto key = keyboard.next_key()) {
    keys.push_back(*key);
    if (keys.size() > 8) break;
  }
  return keys;
}

// Every byte string after an Escape that the decoder takes for a key of its table, walked
// through the decoder byte by byte: a string it finishes at is one key or none; one it
// has not finished goes on.
inline void known_encodings(const con::KeyDecoder& decoder, std::string& bytes,
                            std::vector<std::string>& found) {
  for (int b = 0; b < 256; ++b) {
    con::KeyDecoder next = decoder;
    bytes.push_back(static_cast<char>(b));
    if (!next.feed(static_cast<std::uint8_t>(b))) {
      known_encodings(next, bytes, found);
    } else {
      // A key recognised at its digit is written with the ~ that normally follows.
      const std::string whole = next.outcome().drop_next ? bytes + "~" : bytes;
      if (con::is_key_encoding(whole)) found.push_back(whole);
    }
    bytes.pop_back();
  }
}

inline std::vector<std::string> known_encodings() {
  std::vector<std::string> found;
  std::string bytes;
  known_encodings(con::KeyDecoder{}, bytes, found);
  return found;
}

struct NamedKey {
  std::string_view name;
  char key;
  std::string_view after_escape;  // one encoding the terminal sends for it
};

inline constexpr NamedKey kNamedSpecialKeys[] = {
    {"kKeyUp", con::kKeyUp, "[A"},          {"kKeyDown", con::kKeyDown, "[B"},
    {"kKeyRight", con::kKeyRight, "[C"},    {"kKeyLeft", con::kKeyLeft, "[D"},
    {"kKeyHome", con::kKeyHome, "[H"},      {"kKeyEnd", con::kKeyEnd, "[4~"},
    {"kKeyPageUp", con::kKeyPageUp, "[5~"}, {"kKeyPageDown", con::kKeyPageDown, "[6~"},
    {"kKeyInsert", con::kKeyInsert, "[2~"}, {"kKeyDelete", con::kKeyDelete, "[3~"},
    {"kKeyF1", con::kKeyF1, "OP"},          {"kKeyF2", con::kKeyF2, "OQ"},
    {"kKeyF3", con::kKeyF3, "OR"},          {"kKeyF4", con::kKeyF4, "OS"},
    {"kKeyF5", con::kKeyF5, "[15~"},        {"kKeyF6", con::kKeyF6, "[17~"},
    {"kKeyF7", con::kKeyF7, "[18~"},        {"kKeyF8", con::kKeyF8, "[19~"},
    {"kKeyF9", con::kKeyF9, "[20~"},        {"kKeyF10", con::kKeyF10, "[21~"},
    {"kKeyF11", con::kKeyF11, "[23~"},      {"kKeyF12", con::kKeyF12, "[24~"},
    {"kKeyF13", con::kKeyF13, "[25~"},      {"kKeyF14", con::kKeyF14, "[26~"},
    {"kKeyF15", con::kKeyF15, "[28~"},      {"kKeyF16", con::kKeyF16, "[29~"},
    {"kKeyF17", con::kKeyF17, "[31~"},      {"kKeyF18", con::kKeyF18, "[32~"},
    {"kKeyF19", con::kKeyF19, "[33~"},      {"kKeyF20", con::kKeyF20, "[34~"},
};

}  // namespace unittest

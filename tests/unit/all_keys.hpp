#pragma once
// The unit tests' reader of a decoder's keys.
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard.hpp"
#include "console/short_names.hpp"

namespace unittest {

// Every key up to the end of input; bounded so a decoder that never ends fails instead.
inline std::vector<int> all_keys(con::Keyboard& keyboard) {
  std::vector<int> keys;
  for (int i = 0; i < 64; ++i) {
    const auto key = keyboard.next_key();
    if (!key) return keys;
    keys.push_back(*key);
  }
  ADD_FAILURE() << "no end of input after 64 keys";
  return keys;
}

}  // namespace unittest

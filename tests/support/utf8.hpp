#pragma once
// What the renderer may send from byte 127 on: whole, well-formed UTF-8 characters that no
// terminal takes for a C1 control.
#include <cstddef>
#include <string_view>

namespace testsupport {

// How many bytes from `at` make a whole, well-formed UTF-8 character from U+00A0 on; 0
// when they make none.
std::size_t whole_character(std::string_view bytes, std::size_t at);

}  // namespace testsupport

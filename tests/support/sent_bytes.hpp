#pragma once
// What the console may send a terminal: printable text, CR, LF, BS, whole UTF-8 characters
// and control sequences of its own. Shared by the tests and fuzzers that read its bytes.
#include <cstddef>
#include <string_view>

namespace testsupport {

// Where the first byte stands that is none of those: a C0 byte, a byte from 127 on that is
// no part of a whole character, an Escape that begins no ESC [ parameters final of the
// console's own. npos if nowhere.
std::size_t stray_byte(std::string_view sent);

}  // namespace testsupport

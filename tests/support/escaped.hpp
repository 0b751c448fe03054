#pragma once
// Bytes as a failure message or a test's name shows them.
#include <string>
#include <string_view>

namespace testsupport {

// Printable ASCII as itself; backslash, Escape, CR, LF, BS and TAB as \\, \e, \r, \n, \b
// and \t; any other byte as \xHH. Two byte strings differ just when their forms do.
std::string escaped(std::string_view bytes);

}  // namespace testsupport

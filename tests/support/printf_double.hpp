#pragma once
// The 22-character text of a finite double as the C library's printf writes it, the
// reference the runtime's own conversion is held to.
#include <string>

namespace testsupport {

// Sign ('-' or a blank), then printf("%.14E") of the magnitude with the exponent widened to
// three digits. A negative zero gives "-"; the runtime writes it as zero.
std::string printf_double_text(double value);

}  // namespace testsupport

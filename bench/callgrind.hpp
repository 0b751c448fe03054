#pragma once
// Instruction counts from callgrind, which the machine's load does not move: a whole run
// with standard input from a file and output to /dev/null.
#include <optional>
#include <string>
#include <vector>

namespace benchcallgrind {

// Whether valgrind is on the PATH.
bool available();

// Instructions of the whole run of `command`, or nothing when it did not end with 0.
std::optional<long> instructions(const std::vector<std::string>& command,
                                 const std::string& input_path);

}  // namespace benchcallgrind

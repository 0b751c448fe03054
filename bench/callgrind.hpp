#pragma once
// Instruction counts from callgrind, which the machine's load does not move: a whole run
// with standard input from a file, or a run on a pseudo-terminal in a fixed small
// environment.
#include <optional>
#include <string>
#include <vector>

namespace benchcallgrind {

// Whether valgrind is on the PATH.
bool available();

// Instructions of the run of `command` (of the functions `collect` names, when it names
// any: callgrind's --toggle-collect pattern), with standard input from `input_path` and
// standard output to `output_path`; nothing when it did not end with 0.
std::optional<long> instructions(const std::vector<std::string>& command,
                                 const std::string& input_path,
                                 const std::string& output_path = "/dev/null",
                                 const std::string& collect = "");

// The environment a run on the terminal gets, and nothing else: the same on every machine.
std::vector<std::string> fixed_environment();

// Instructions of a whole run of `command` on an 80 by 25 pseudo-terminal that answers the
// cursor question, in the fixed environment: to its first menu, then "0" typed.
std::optional<long> instructions_on_terminal(const std::vector<std::string>& command);

}  // namespace benchcallgrind

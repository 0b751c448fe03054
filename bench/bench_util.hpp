#pragma once
// Process helpers the bench's parts share.
#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace benchutil {

// Prints "program_bench: " and `what` on standard error and ends the bench with 1.
[[noreturn]] void fail(const std::string& what);

// The whole file, or nothing when it cannot be read.
std::string file_contents(const std::string& path);

// Pointers into `words` and a terminating null, for exec: valid while `words` is.
std::vector<char*> argv_of(const std::vector<std::string>& words);

// The status of `child` once it changes, waited for again after a signal; nothing when the
// wait fails otherwise. `usage`, when given, receives the child's resource use.
std::optional<int> wait_for(pid_t child, rusage* usage = nullptr);

}  // namespace benchutil

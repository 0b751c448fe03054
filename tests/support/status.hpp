#pragma once
// How a child process ended, in words a test compares and a failure message shows.
#include <string>

namespace testsupport {

// A wait status: "exit status N", "killed by signal N (its name)", or "still running"
// for -1, the status of a child not yet reaped.
std::string describe_status(int status);

// describe_status of an exit with `code`, and of an end by `signal`.
std::string exit_status(int code);
std::string killed_by_signal(int signal);

}  // namespace testsupport

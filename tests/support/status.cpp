/*
 * Puts a wait status into words; exits and signals go through the same functions that give a test
 * its expected text.
 */
#include "support/status.hpp"

#include <sys/wait.h>

#include <cstring>

namespace testsupport {

std::string describe_status(int status) {
  // Tested before the macros, which would try to decode -1 as a real wait status.
  if (status == -1) return "still running";
  if (WIFEXITED(status)) return exit_status(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return killed_by_signal(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

std::string exit_status(int code) {
  return "exit status " + std::to_string(code);
}

std::string killed_by_signal(int signal) {
  return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

}  // namespace testsupport

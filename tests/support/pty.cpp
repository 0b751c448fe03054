/*
 * Opens a pseudo-terminal pair and marks both descriptors close-on-exec, giving back either both
 * ends or neither.
 */
#include "support/pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

namespace testsupport {

namespace {

bool set_cloexec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) == 0;
}

}  // namespace

std::optional<PtyEnds> open_pty(unsigned short cols, unsigned short rows) {
  PtyEnds ends;
  winsize size{};
  size.ws_col = cols;
  size.ws_row = rows;
  if (::openpty(&ends.master, &ends.slave, nullptr, nullptr, &size) != 0) return std::nullopt;
  if (!set_cloexec(ends.master) || !set_cloexec(ends.slave)) {
    // close may change errno, so the cause of the failure is kept across both calls for the
    // caller.
    const int error = errno;
    ::close(ends.master);
    ::close(ends.slave);
    errno = error;
    return std::nullopt;
  }
  return ends;
}

}  // namespace testsupport

#include "console/descriptors.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace termdemo::console {

namespace {

constexpr int kFirstFree = 3;

// Only the controlling terminal tells its session to us, whatever its name. A
// pseudo-terminal's master tells its slave's, so it never counts.
bool is_controlling_terminal(int fd) {
  pid_t session = 0;
  if (::ioctl(fd, TIOCGSID, &session) != 0 || session != ::getsid(0)) return false;
  unsigned slave_number = 0;
  return ::ioctl(fd, TIOCGPTN, &slave_number) != 0;
}

}  // namespace

int above_standard(int fd) {
  if (fd < 0 || fd >= kFirstFree) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
  ::close(fd);
  return moved;
}

bool same_terminal(int a, int b) {
  struct stat a_stat {
  }, b_stat{};
  if (::fstat(a, &a_stat) != 0 || ::fstat(b, &b_stat) != 0) return false;
  if (a_stat.st_rdev == b_stat.st_rdev) return true;
  return is_controlling_terminal(a) && is_controlling_terminal(b);
}

bool leads_session_of(int fd) {
  return ::getsid(0) == ::getpid() && is_controlling_terminal(fd);
}

}  // namespace termdemo::console

#include "runtime/fd_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "termdemo/exit.hpp"

namespace termdemo::runtime {

namespace {
constexpr std::size_t kReadBlock = 64 * 1024;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A descriptor left non-blocking by whoever started us: wait until it takes more.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
  return true;
}

void write_output(int fd, std::string_view bytes, bool record_failure) {
  if (!write_all(fd, bytes) && record_failure) set_io_error(kErrorWriteFailed);
}

void before_wait() {
  standard_output().flush();
  io_check();
}

long read_some(int fd, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return n;
    pollfd p{fd, POLLIN, 0};
    // Blocks until the descriptor is readable or hung up; a failed poll ends the wait.
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
  }
}

bool FdLineReader::fill() {
  if (ended_) return false;
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kReadBlock);
  pos_ = 0;
  size_ = 0;
  // Output waits in buffers until the program would wait: send it before a read that
  // can block (or may: a failed poll tells nothing), not before reads of a file.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) before_wait();
  const long n = read_some(fd_, block_.get(), kReadBlock);
  // A failed read counts as the end of input: nothing to retry that would not spin.
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(n);
  return true;
}

bool FdLineReader::read_line(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == size_ && !fill()) return any;
    const char* const block = block_.get();
    if (skip_lf_) {
      skip_lf_ = false;
      if (block[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    any = true;
    std::size_t end = pos_;
    while (end < size_ && block[end] != '\n' && block[end] != '\r') ++end;
    line.append(block + pos_, end - pos_);
    if (end == size_) {
      pos_ = size_;
      continue;
    }
    skip_lf_ = block[end] == '\r';
    pos_ = end + 1;
    return true;
  }
}

}  // namespace termdemo::runtime

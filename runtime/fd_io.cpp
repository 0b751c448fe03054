#include "runtime/fd_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "termdemo/exit.hpp"

namespace rt {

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
  if (pos_ == buffer_.size()) {
    buffer_.clear();
    pos_ = 0;
  }
  // Output waits in buffers until the program would wait: send it before a read that
  // can block (or may: a failed poll tells nothing), not before reads of a file.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) before_wait();
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadBlock);
  const long n = read_some(fd_, buffer_.data() + old, kReadBlock);
  // A failed read counts as the end of input: nothing to retry that would not spin.
  buffer_.resize(old + static_cast<std::size_t>(n > 0 ? n : 0));
  if (n <= 0) ended_ = true;
  return n > 0;
}

bool FdLineReader::read_line(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    if (pos_ == buffer_.size() && !fill()) return any;
    if (skip_lf_) {
      skip_lf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    any = true;
    const std::size_t start = pos_;
    const std::size_t end = buffer_.find_first_of("\n\r", pos_);
    if (end == std::string::npos) {
      line.append(buffer_, start, std::string::npos);
      pos_ = buffer_.size();
      continue;
    }
    line.append(buffer_, start, end - start);
    skip_lf_ = buffer_[end] == '\r';
    pos_ = end + 1;
    return true;
  }
}

}  // namespace rt

#include "runtime/fd_io.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "termdemo/exit.hpp"

namespace termdemo::runtime {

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

namespace {

std::size_t find_byte(const char* block, std::size_t from, std::size_t size, char byte) {
  const void* const found = std::memchr(block + from, byte, size - from);
  return found ? static_cast<std::size_t>(static_cast<const char*>(found) - block) : size;
}

}  // namespace

bool FdLineReader::fill() {
  if (ended_) return false;
  if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kBlockSize);
  pos_ = 0;
  size_ = 0;
  // Output waits in buffers until the program would wait: send it before a read that
  // can block (or may: a failed poll tells nothing), not before reads of a file.
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) before_wait();
  const long n = read_some(fd_, block_.get(), kBlockSize);
  // A failed read counts as the end of input: nothing to retry that would not spin.
  if (n <= 0) {
    ended_ = true;
    return false;
  }
  size_ = static_cast<std::size_t>(n);
  next_lf_ = 0;
  next_cr_ = 0;
  return true;
}

std::size_t FdLineReader::line_end_from(std::size_t from) {
  // A position found before lies at or past `from` unless it was taken already.
  if (next_lf_ < from) next_lf_ = find_byte(block_.get(), from, size_, '\n');
  if (next_cr_ < from) next_cr_ = find_byte(block_.get(), from, size_, '\r');
  return std::min(next_lf_, next_cr_);
}

void FdLineReader::reserve_rest_of_file(std::string& line) const {
  struct stat status {};
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return;
  const off_t at = ::lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || status.st_size <= at) return;
  const auto rest = static_cast<std::uintmax_t>(status.st_size - at);
  if (rest > line.max_size() - line.size()) return;
  // Where that much cannot be had, the line grows as from a pipe, and memory runs out
  // only if the line itself does not fit: for this one request, a failure throws rather
  // than ending the program through the runtime's handler.
  const std::new_handler handler = std::set_new_handler(nullptr);
  try {
    line.reserve(line.size() + static_cast<std::size_t>(rest));
  } catch (const std::bad_alloc&) {
  }
  std::set_new_handler(handler);
}

bool FdLineReader::read_line(std::string& line) {
  line.clear();
  bool any = false;
  bool room_taken = false;
  for (;;) {
    if (pos_ == size_ && !fill()) break;
    const char* const block = block_.get();
    if (skip_lf_) {
      skip_lf_ = false;
      if (block[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    any = true;
    // Most lines are short: their first bytes, looked at one by one, cost less than a
    // search.
    const std::size_t near = std::min(size_, pos_ + 16);
    std::size_t end = pos_;
    while (end < near && block[end] != '\n' && block[end] != '\r') ++end;
    if (end == near && near < size_) end = line_end_from(near);
    line.append(block + pos_, end - pos_);
    if (end < size_) {
      skip_lf_ = block[end] == '\r';
      pos_ = end + 1;
      break;
    }
    pos_ = size_;
    if (!room_taken && line.size() >= kBlockSize) {
      room_taken = true;
      reserve_rest_of_file(line);
    }
  }
  // The file went on well past the line: room it used less than half of is given back,
  // not kept for as long as the caller keeps the line.
  if (room_taken && line.capacity() / 2 > line.size()) line.shrink_to_fit();
  return any;
}

}  // namespace termdemo::runtime

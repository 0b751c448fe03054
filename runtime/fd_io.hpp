#pragma once
// Plain descriptor devices: the buffered line reader used when standard input is no
// terminal, the write loop every output path shares, and the step every wait takes first.
#include <memory>
#include <string>
#include <string_view>

#include "runtime/devices.hpp"

namespace termdemo::runtime {

// Writes all of `bytes`, retrying partial writes and EINTR, and waiting on a descriptor
// left non-blocking; gives up on other errors. Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t size);
inline bool write_all(int fd, std::string_view bytes) {
  return write_all(fd, bytes.data(), bytes.size());
}

// Standard output's bytes. When `record_failure`, a write that fails records runtime
// error 101 for the next I/O check: output lost to a full disk or a closed descriptor
// must not pass for success.
void write_output(int fd, std::string_view bytes, bool record_failure);

// The step before every wait for input: what is held goes out, and output that could
// not be written ends the program now, not after the wait.
void before_wait();

// One read of up to `size` bytes. Retries EINTR; a descriptor left non-blocking is waited
// on rather than taken for ended. Negative on failure, 0 at end of input.
long read_some(int fd, char* buffer, std::size_t size);

// Lines end at LF, at CR, and at CR LF taken as one; reads in large blocks. A line from a
// file that reaches a block's size gets room for the rest of the file at once, so it
// never grows by copying; from a pipe it grows geometrically.
class FdLineReader final : public InputDevice {
 public:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  explicit FdLineReader(int fd) : fd_(fd) {}
  bool read_line(std::string& line) override;

 private:
  bool fill();
  // The first line end at or after `from`, or size_ when the block holds none.
  std::size_t line_end_from(std::size_t from);
  void reserve_rest_of_file(std::string& line) const;

  int fd_;
  // Left uninitialised: only the pages a read fills are ever touched.
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  // The block's first LF and CR after where they were last looked for (size_ when none;
  // 0 after a read): a block of many lines is searched once for each, not once a line.
  std::size_t next_lf_ = 0;
  std::size_t next_cr_ = 0;
  bool ended_ = false;
  bool skip_lf_ = false;  // a CR ended the last line; a LF right after it belongs to it
};

class FdWriter final : public OutputDevice {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override { write_output(fd_, bytes, true); }
  void flush() override {}

 private:
  int fd_;
};

}  // namespace termdemo::runtime

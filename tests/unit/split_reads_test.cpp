// Key encodings that reach standard input split over several reads. Each piece lands in
// the pipe during the pause that waits for it, so every boundary is a real boundary
// between two reads of the terminal input, with no clock and no sleeping.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "console/terminal.hpp"

namespace {

class PiecesDuringPauses final : public con::ByteSource {
 public:
  explicit PiecesDuringPauses(std::vector<std::string> pieces)
      : pieces_(std::move(pieces)), input_(open_pipe()) {
    send_next();
  }
  ~PiecesDuringPauses() override {
    ::close(read_fd_);
    if (write_fd_ >= 0) ::close(write_fd_);
  }
  PiecesDuringPauses(const PiecesDuringPauses&) = delete;
  PiecesDuringPauses& operator=(const PiecesDuringPauses&) = delete;

  // Waiting is typing's turn: the next piece comes only when nothing else is there.
  bool wait_byte(std::uint8_t& byte) override {
    while (!input_.poll_byte(byte)) {
      if (write_fd_ < 0) return input_.wait_byte(byte);
      send_next();
    }
    return true;
  }
  bool poll_byte(std::uint8_t& byte) override { return input_.poll_byte(byte); }
  void pause() override { send_next(); }
  con::Instant now() override { return input_.now(); }
  // Typing never keeps a wait waiting: any deadline is met.
  Got wait_byte_until(std::uint8_t& byte, con::Instant) override {
    return wait_byte(byte) ? Got::kByte : Got::kEnd;
  }
  Got peek() override { return input_.peek(); }

 private:
  int open_pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) ADD_FAILURE() << "pipe2";
    read_fd_ = ends[0];
    write_fd_ = ends[1];
    return read_fd_;
  }

  // The next piece, and the end of input after the last, so nothing waits for ever.
  void send_next() {
    if (next_ < pieces_.size()) {
      const std::string& piece = pieces_[next_++];
      ASSERT_EQ(::write(write_fd_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    }
    if (next_ == pieces_.size() && write_fd_ >= 0) {
      ::close(write_fd_);
      write_fd_ = -1;
    }
  }

  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  int read_fd_ = -1, write_fd_ = -1;
  con::TerminalInput input_;
};

std::vector<int> keys_from(std::vector<std::string> pieces) {
  PiecesDuringPauses source(std::move(pieces));
  con::Keyboard keyboard(source);
  std::vector<int> keys;
  for (int i = 0; i < 16; ++i) {
    const auto key = keyboard.next_key();
    if (!key) break;
    keys.push_back(*key);
  }
  return keys;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  std::vector<int> keys;
};

void PrintTo(const SplitCase& c, std::ostream* out) {
  *out << c.name;
}

class SplitEncoding : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitEncoding, GivesTheSameKeysAtEveryBoundary) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(keys_from({c.bytes}), c.keys) << "in one read";
  for (std::size_t split = 1; split < c.bytes.size(); ++split) {
    EXPECT_EQ(keys_from({c.bytes.substr(0, split), c.bytes.substr(split)}), c.keys)
        << "split after byte " << split;
  }
  std::vector<std::string> bytes_apart;
  for (const char b : c.bytes) bytes_apart.emplace_back(1, b);
  EXPECT_EQ(keys_from(bytes_apart), c.keys) << "each byte in a read of its own";
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, SplitEncoding,
    testing::Values(SplitCase{"Up", "\x1b[A", {0, 72}}, SplitCase{"UpO", "\x1bOA", {0, 72}},
                    SplitCase{"Home", "\x1b[1~", {0, 71}}, SplitCase{"F1", "\x1b[[A", {0, 59}},
                    SplitCase{"F5", "\x1b[15~", {0, 63}},
                    // Recognised at the last digit; the byte after it is dropped.
                    SplitCase{"PageUp", "\x1b[5~", {0, 73}}, SplitCase{"F12", "\x1b[24~", {0, 134}},
                    SplitCase{"KeypadCentre", "\x1b[G", {'5'}}, SplitCase{"AltX", "\x1bx", {0, 45}},
                    // Fallbacks: a dropped mismatch, and bytes handed back in order.
                    SplitCase{"CtrlUp", "\x1b[1;5A", {0, 'A'}},
                    SplitCase{"EscapeBang", "\x1b!", {27, '!'}},
                    SplitCase{"BackTab", "\x1b[Z", {27, '[', 'Z'}},
                    // A key right after a complete encoding stays a key of its own.
                    SplitCase{"UpThenLetter", "\x1b[Ax", {0, 72, 'x'}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

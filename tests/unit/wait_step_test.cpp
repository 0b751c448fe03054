// Every wait for input takes the runtime's step first: what is held goes out. Here the
// held output is what the wait waits for, so a wait that skipped the step would never end;
// and a read that cannot block takes no step, so output keeps its large blocks. The
// wake-up pipe, opened at the first long wait, loses no event posted before it was open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_names.hpp"
#include "console/signal_state.hpp"
#include "console/terminal.hpp"
#include "runtime/devices.hpp"
#include "runtime/fd_io.hpp"
#include "termdemo/text_io.hpp"

namespace {

// Standard output whose flush types "k" and a line end into the input pipe.
class FlushTypes final : public rt::OutputDevice {
 public:
  explicit FlushTypes(int typing_fd) : fd_(typing_fd) {}
  ~FlushTypes() override {
    if (fd_ >= 0) ::close(fd_);
  }
  FlushTypes(const FlushTypes&) = delete;
  FlushTypes& operator=(const FlushTypes&) = delete;

  void write(std::string_view) override {}
  void flush() override {
    ++flushes;
    if (fd_ < 0) return;
    EXPECT_EQ(::write(fd_, "k\n", 2), 2);
    ::close(fd_);
    fd_ = -1;
  }
  int flushes = 0;

 private:
  int fd_;
};

struct StepCase {
  const char* name;
  bool typed_before;  // input already waiting, so nothing blocks
  std::function<std::string(int fd)> wait;
  int flushes;
};

void PrintTo(const StepCase& c, std::ostream* out) {
  *out << c.name;
}

std::string key_waited_for(int fd) {
  con::TerminalInput input(fd);
  std::uint8_t byte = 0;
  return input.wait_byte(byte) ? std::string(1, static_cast<char>(byte)) : "";
}

std::string key_polled(int fd) {
  con::TerminalInput input(fd);
  std::uint8_t byte = 0;
  return input.poll_byte(byte) ? std::string(1, static_cast<char>(byte)) : "";
}

std::string line_read(int fd) {
  rt::FdLineReader reader(fd);
  std::string line;
  return reader.read_line(line) ? line : "";
}

const std::vector<StepCase> kCases = {
    {"KeyWaitedFor", false, key_waited_for, 1},  {"KeyAlreadyTyped", true, key_waited_for, 0},
    {"KeyPolledWhenTyped", true, key_polled, 0}, {"LineWaitedFor", false, line_read, 1},
    {"LineAlreadyTyped", true, line_read, 0},
};

class StepBeforeWait : public testing::TestWithParam<StepCase> {};

TEST_P(StepBeforeWait, HeldOutputGoesOutOnlyWhenTheReadWouldWait) {
  const StepCase& c = GetParam();
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  FlushTypes output(ends[1]);
  if (c.typed_before) output.flush();
  const int flushes_before = output.flushes;
  rt::set_standard_output(&output);
  const std::string got = c.wait(ends[0]);
  rt::set_standard_output(nullptr);
  ::close(ends[0]);
  EXPECT_EQ(got, "k");
  EXPECT_EQ(output.flushes - flushes_before, c.flushes);
}

INSTANTIATE_TEST_SUITE_P(Runtime, StepBeforeWait, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output whose first flush posts a resize, as a handler might just after the
// step looked for events and before the pipe was open; a later flush that takes the
// event types the key the wait is for.
class FlushTakesEvent final : public rt::OutputDevice {
 public:
  FlushTakesEvent(con::SignalState& signals, int typing_fd) : signals_(signals), fd_(typing_fd) {}

  void write(std::string_view) override {}
  void flush() override {
    if (!posted_) {
      posted_ = true;
      signals_.post(con::SignalState::Event::kResized);
    } else if (signals_.take(con::SignalState::Event::kResized)) {
      EXPECT_EQ(::write(fd_, "k", 1), 1);
    }
  }

 private:
  con::SignalState& signals_;
  int fd_;
  bool posted_ = false;
};

TEST(FirstLongWait, OpensTheWakeUpPipeAndTakesWhatCameBeforeItWasOpen) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  con::SignalState signals(ends[0], ends[1]);
  con::TerminalInput input(ends[0]);
  input.serve_wakeups(signals.wakeup());
  FlushTakesEvent output(signals, ends[1]);
  rt::set_standard_output(&output);
  EXPECT_LT(signals.wakeup().fd(), 0);
  std::uint8_t byte = 0;
  // Missing the event, the wait would sleep to its end.
  const auto got = input.wait_byte_until(byte, input.now() + std::chrono::seconds(2));
  rt::set_standard_output(nullptr);
  EXPECT_EQ(got, con::ByteSource::Got::kByte);
  EXPECT_EQ(byte, 'k');
  ASSERT_GE(signals.wakeup().fd(), 3);
  signals.post(con::SignalState::Event::kContinued);
  char woke = 0;
  EXPECT_EQ(::read(signals.wakeup().fd(), &woke, 1), 1);
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace

// What the signal handlers share: an event is a bit plus the wake-up byte and is taken
// once; the busy flag counts nested holders; the fault output goes out once.
#include "console/signal_state.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <type_traits>

#include "console/short_names.hpp"

namespace {

using con::SignalState;
using Event = SignalState::Event;

// Handlers keep references into the one there is.
static_assert(!std::is_copy_constructible_v<SignalState> &&
              !std::is_copy_assignable_v<SignalState>);
static_assert(!std::is_copy_constructible_v<con::Terminal> &&
              !std::is_copy_assignable_v<con::Terminal>);

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

TEST(SignalState, PostedEventWakesTheWaitAndIsTakenOnce) {
  SignalState state(STDIN_FILENO, STDOUT_FILENO);
  ASSERT_TRUE(state.wakeup().open());
  EXPECT_FALSE(state.take(Event::kContinued));
  EXPECT_FALSE(readable(state.wakeup().fd()));
  state.post(Event::kContinued);
  state.post(Event::kContinued);
  EXPECT_TRUE(readable(state.wakeup().fd()));
  EXPECT_TRUE(state.take(Event::kContinued));
  EXPECT_FALSE(state.take(Event::kContinued));
}

// Each event its own bit: any number of resizes before a wait are one, and a continue
// with them is taken apart from them.
TEST(SignalState, EventsAreTakenApartAndOnceHoweverOftenPosted) {
  SignalState state(STDIN_FILENO, STDOUT_FILENO);
  ASSERT_TRUE(state.wakeup().open());
  for (int i = 0; i < 1000; ++i) state.post(Event::kResized);
  EXPECT_FALSE(state.take(Event::kContinued));
  EXPECT_TRUE(state.take(Event::kResized));
  EXPECT_FALSE(state.take(Event::kResized));
  state.post(Event::kContinued);
  state.post(Event::kResized);
  EXPECT_TRUE(state.take(Event::kResized));
  EXPECT_TRUE(state.take(Event::kContinued));
  EXPECT_TRUE(readable(state.wakeup().fd()));
}

TEST(SignalState, EventKeptWithoutAWakeUpPipe) {
  SignalState state(STDIN_FILENO, STDOUT_FILENO);
  state.post(Event::kContinued);
  EXPECT_TRUE(state.take(Event::kContinued));
}

TEST(SignalState, BusyWhileAnyHolderLives) {
  SignalState state(STDIN_FILENO, STDOUT_FILENO);
  EXPECT_FALSE(state.busy());
  {
    SignalState::Busy outer(state);
    {
      SignalState::Busy inner(state);
      EXPECT_TRUE(state.busy());
    }
    EXPECT_TRUE(state.busy());
  }
  EXPECT_FALSE(state.busy());
}

TEST(SignalState, FaultOutputOnce) {
  SignalState state(STDIN_FILENO, STDOUT_FILENO);
  EXPECT_TRUE(state.first_fault_output());
  EXPECT_FALSE(state.first_fault_output());
}

}  // namespace

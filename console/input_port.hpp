#pragma once
// What the keyboard's byte source needs of an input and its clock: reading without
// blocking, waiting with or without a limit, and sleeping. A descriptor in the program, a
// scripted timeline on a virtual clock in tests.
#include <chrono>
#include <cstddef>

namespace termdemo::console {

// A moment on the port's own clock.
using Instant = std::chrono::nanoseconds;
inline constexpr Instant kNoLimit = Instant::max();

class InputPort {
 public:
  virtual ~InputPort() = default;

  virtual Instant now() = 0;
  // Until input is ready to read (or its end, or a failure, which the read then tells) or
  // until `deadline`; true when input is ready. Without a limit it may also serve the
  // console's wake-ups meanwhile.
  virtual bool wait(Instant deadline) = 0;
  // As wait, serving the console's wake-ups meanwhile even with a limit: the program
  // waits for a key, perhaps for long. A port with none to serve just waits.
  virtual bool wait_for_key(Instant deadline) { return wait(deadline); }
  // Takes what is there, at most `size` bytes, never blocking: the count, 0 at the end of
  // input (or a failure), -1 when nothing is there now.
  virtual long read(char* bytes, std::size_t size) = 0;
  virtual void sleep_until(Instant moment) = 0;
  // The step before the program waits: held output goes out.
  virtual void before_wait() = 0;
};

}  // namespace termdemo::console

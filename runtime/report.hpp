#pragma once
// The runtime error report: where the program's code lies, its frames at a failure, and
// the report of them on descriptor 1. Nothing here allocates, so the fault handlers and
// the out-of-memory handler use it too.
#include <cstdint>

namespace termdemo::runtime::detail {

inline constexpr int kMaxFrames = 300;

// The failing address first, then its callers, all inside the program.
struct Frames {
  std::uintptr_t address[kMaxFrames];
  int count = 0;
};

// Finds the program's code and readies the unwinder; part of start-up.
void locate_program();

// Offsets from the program's load address, so addr2line on the program finds them.
std::uintptr_t code_offset(std::uintptr_t address);
bool in_program(std::uintptr_t address);

// The frames from the code that found a failure on. `from` is the return address into
// that code: the frames above it are the runtime's own (and, under some tools, an
// interceptor's), however many there are. 0 when unknown: called from inside a library.
void capture_callers(Frames& frames, std::uintptr_t from);

// The frames of a processor fault at `at`, taken in its signal handler.
void capture_fault(Frames& frames, std::uintptr_t at);

// "Runtime error N at $XXXXXXXX" and the frames, on descriptor 1.
void write_report(int code, const Frames& frames);

constexpr int exit_status(int code) {
  return code > 255 ? 255 : code;
}

}  // namespace termdemo::runtime::detail

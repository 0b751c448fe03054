#pragma once
// The runtime error report and the end of the process after a runtime error, shared by
// io_check, the out-of-memory handler and the fault handlers.
#include <cstdint>

namespace rt::detail {

// Offsets from the program's load address, so addr2line on the program finds them.
std::uintptr_t code_offset(std::uintptr_t address);
bool in_program(std::uintptr_t address);

// Finalisers (only the emergency shutdown when called from a signal handler), then the
// report of `frames` (the failing address first, then its callers) on descriptor 1, then
// exit with the status. Does not allocate.
[[noreturn]] void end_with_error(int code, const std::uintptr_t* frames, int count,
                                 bool from_signal);

// Runs what is left of the exit chain; each finaliser runs at most once.
void run_finalisers();
void run_emergency_shutdown(bool after_fault);

// Processor faults, termination signals and stops from outside; part of start-up.
void install_signal_handlers();

}  // namespace rt::detail

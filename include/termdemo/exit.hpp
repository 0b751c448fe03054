#pragma once
// The exit chain, the I/O error record and the runtime error report: every way the
// process ends goes through here so the console can put the terminal back first.
#if __cplusplus < 202002L
#error "termdemo's headers need C++20 or later: compile with -std=c++20"
#endif

namespace termdemo::runtime {

using Finaliser = void (*)();

// Finalisers run in reverse order of registration, once, on every exit path.
void add_finaliser(Finaliser finaliser);

// The record of a failed input or output operation, examined by io_check.
void set_io_error(int code);

// Ends the program with the runtime error report when an error is recorded.
void io_check();

// Normal end: finalisers, then exit with the status.
[[noreturn]] void halt(int status);

// Runtime error `code` found at the caller: finalisers, the report on descriptor 1,
// exit status `code` (255 when larger).
[[noreturn]] void run_error(int code);

// Runtime error numbers the runtime itself raises.
inline constexpr int kErrorWriteFailed = 101;
inline constexpr int kErrorOutOfMemory = 203;
inline constexpr int kErrorInvalidNumber = 106;
inline constexpr int kErrorArithmetic = 207;
inline constexpr int kErrorBusFault = 214;
inline constexpr int kErrorAccessViolation = 216;

// Start-up: standard streams, processor-fault, termination-signal and job-control
// handlers, out-of-memory handling. Call first thing in main.
void init();

}  // namespace termdemo::runtime

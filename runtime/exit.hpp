#pragma once
// The exit chain, the I/O error record and the runtime error report: every way the
// process ends goes through here so the console can put the terminal back first.

namespace rt {

using Finaliser = void (*)();

// Finalisers run in reverse order of registration, once, on every exit path.
void add_finaliser(Finaliser finaliser);

// What a signal handler may still do before the process ends: put the terminal settings
// back and, after a processor fault, send the held output. It must be async-signal-safe;
// it replaces the finalisers after a fault and runs before a termination signal acts.
using EmergencyShutdown = void (*)(bool after_fault);
void set_emergency_shutdown(EmergencyShutdown shutdown);

// A stop signal from outside: `before_stop` runs, then the process stops; `after_continue`
// runs once it goes on (also after a stop by SIGSTOP, and when the kernel refuses the stop
// of an orphaned process group). Both run in signal handlers: async-signal-safe only.
using JobControl = void (*)();
void set_job_control(JobControl before_stop, JobControl after_continue);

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

}  // namespace rt

#pragma once
// Start-up and every way out: the exit chain, the I/O check and the runtime error report.
// However the process ends, the chain runs first, and the console's part of it sends what
// is held and puts the terminal back.
#if __cplusplus < 202002L
#error "termdemo's headers need C++20 or later: compile with -std=c++20"
#endif

namespace termdemo::runtime {

// Start-up: the standard streams, the handlers of processor faults, of the signals that
// end or stop the process and of an exception nobody catches, the out-of-memory handling,
// and the exit chain hooked to the process's exit. Call it first thing in main;
// termdemo::console::start() calls it when nobody has; a second call does nothing.
void init();

using Finaliser = void (*)();

// Finalisers run in the reverse order of their registration, each once, when the program
// ends by halt(), run_error(), a runtime error, a return from main or std::exit(). After
// a processor fault, a signal that ends the process or an exception nobody catches only
// the console's own part runs (held output after the fault and the exception, not after
// the signal; the terminal's settings always). At most 16 are kept (the console takes
// one); a finaliser that ends the program itself leaves the rest to that end.
void add_finaliser(Finaliser finaliser);

// Normal end: the finalisers, the output still held, the I/O check, then the exit with
// `status`. A return from main and std::exit() end the same way.
[[noreturn]] void halt(int status);

// Records a failed input or output operation for the next io_check().
void set_io_error(int code);

// When an error is recorded, ends the program as run_error() with it; every write and read
// calls it. Output that cannot be written to a file or a pipe is error 101 (a terminal's
// own failures are ignored), a number that cannot be read 106.
void io_check();

// Runtime error `code`, found at the caller: the finalisers, then on descriptor 1 the
// report "Runtime error N at $XXXXXXXX" with one "  $XXXXXXXX" line per calling routine
// (offsets into the program, which addr2line turns into source lines) and an empty line,
// then exit status `code`, 255 when larger.
[[noreturn]] void run_error(int code);

// The runtime error numbers the runtime itself raises.
inline constexpr int kErrorWriteFailed = 101;
inline constexpr int kErrorInvalidNumber = 106;
inline constexpr int kErrorOutOfMemory = 203;
inline constexpr int kErrorArithmetic = 207;
inline constexpr int kErrorBusFault = 214;
inline constexpr int kErrorAccessViolation = 216;

}  // namespace termdemo::runtime

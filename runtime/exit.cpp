#include "termdemo/exit.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "runtime/devices.hpp"
#include "runtime/faults.hpp"
#include "runtime/report.hpp"

namespace termdemo::runtime {

namespace {

constexpr int kMaxFinalisers = 16;

Finaliser finalisers[kMaxFinalisers];
int finaliser_count = 0;
int io_result = 0;
bool initialised = false;
// Inside std::exit, which must not be called again.
bool in_process_exit = false;

// Given back when memory runs out, so the shutdown and the report still have room.
void* reserve = nullptr;

// Each finaliser runs at most once, whichever way the process ends; one that ends the
// process itself leaves the rest to the exit it calls.
void run_finalisers() {
  while (finaliser_count > 0) finalisers[--finaliser_count]();
}

[[noreturn]] void finish(int status) {
  if (!in_process_exit) std::exit(status);
  // Called again from a finaliser or the I/O check of the exit that is under way.
  std::fflush(nullptr);
  std::_Exit(status);
}

[[noreturn]] void end_with_error(int code, const detail::Frames& frames) {
  run_finalisers();
  detail::write_report(code, frames);
  standard_output().flush();
  finish(detail::exit_status(code));
}

// A return from main or std::exit: what halt does, with the status main or exit gave.
void at_process_exit() {
  in_process_exit = true;
  run_finalisers();
  standard_output().flush();
  io_check();
}

[[noreturn]] void out_of_memory() {
  ::operator delete(reserve);
  reserve = nullptr;
  // A second failure while shutting down throws instead of coming back here.
  std::set_new_handler(nullptr);
  detail::Frames frames;
  // Called from inside operator new: the program's frames start below the library's.
  detail::capture_callers(frames, 0);
  end_with_error(kErrorOutOfMemory, frames);
}

}  // namespace

void add_finaliser(Finaliser finaliser) {
  if (finaliser_count < kMaxFinalisers) finalisers[finaliser_count++] = finaliser;
}

void set_io_error(int code) {
  io_result = code;
}

namespace {

// Apart from io_check, which every write and read calls: the frames' room is only taken
// when there is an error to report.
[[noreturn, gnu::noinline]] void check_failed(std::uintptr_t caller) {
  const int code = io_result;
  io_result = 0;
  detail::Frames frames;
  detail::capture_callers(frames, caller);
  end_with_error(code, frames);
}

}  // namespace

[[gnu::noinline]] void io_check() {
  if (io_result != 0) check_failed(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
}

void halt(int status) {
  run_finalisers();
  standard_output().flush();
  // The last of the output may not have gone out.
  io_check();
  finish(status);
}

[[gnu::noinline]] void run_error(int code) {
  detail::Frames frames;
  detail::capture_callers(frames, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  end_with_error(code, frames);
}

void init() {
  if (initialised) return;
  initialised = true;
  detail::locate_program();
  reserve = ::operator new(64 * 1024);
  std::set_new_handler(out_of_memory);
  detail::install_signal_handlers();
  detail::install_terminate_handler();
  // After the objects built before main, so their destructors run after the chain.
  std::atexit(at_process_exit);
}

}  // namespace termdemo::runtime

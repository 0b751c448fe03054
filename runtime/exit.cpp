#include "termdemo/exit.hpp"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "runtime/devices.hpp"
#include "runtime/faults.hpp"
#include "runtime/report.hpp"
#include "termdemo/text_io.hpp"

namespace termdemo::runtime {

namespace {

constexpr int kMaxFinalisers = 16;

Finaliser finalisers[kMaxFinalisers];
int finaliser_count = 0;
int io_result = 0;

// Given back when memory runs out, so the shutdown and the report still have room.
void* reserve = nullptr;

// Each finaliser runs at most once, whichever way the process ends.
void run_finalisers() {
  while (finaliser_count > 0) finalisers[--finaliser_count]();
}

[[noreturn]] void end_with_error(int code, const detail::Frames& frames) {
  run_finalisers();
  detail::write_report(code, frames);
  standard_output().flush();
  std::exit(detail::exit_status(code));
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
  std::exit(status);
}

[[gnu::noinline]] void run_error(int code) {
  detail::Frames frames;
  detail::capture_callers(frames, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  end_with_error(code, frames);
}

void init() {
  detail::locate_program();
  reserve = ::operator new(64 * 1024);
  std::set_new_handler(out_of_memory);
  detail::install_signal_handlers();
}

}  // namespace termdemo::runtime

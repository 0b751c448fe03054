#include "termdemo/exit.hpp"

#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "runtime/fd_io.hpp"
#include "runtime/report.hpp"
#include "termdemo/number_text.hpp"
#include "termdemo/text_io.hpp"

namespace rt {

namespace {

constexpr int kMaxFinalisers = 16;
constexpr int kMaxFrames = 300;
constexpr int kCallersOnTerminal = 9;
constexpr int kCallersOtherwise = 257;

Finaliser finalisers[kMaxFinalisers];
int finaliser_count = 0;
int io_result = 0;

std::uintptr_t program_base = 0;
std::uintptr_t program_start = 0, program_end = 0;

// Given back when memory runs out, so the shutdown and the report still have room.
void* reserve = nullptr;

int find_program(dl_phdr_info* info, std::size_t, void*) {
  // The first object listed is the program itself.
  program_base = info->dlpi_addr;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
    const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    if (program_start == 0 || start < program_start) program_start = start;
    if (start + ph.p_memsz > program_end) program_end = start + ph.p_memsz;
  }
  return 1;
}

char* put_hex(char* out, std::uintptr_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) *out++ = kDigits[(value >> shift) & 15];
  return out;
}

char* put_text(char* out, const char* text) {
  while (*text) *out++ = *text++;
  return out;
}

void write_report(int code, const std::uintptr_t* frames, int count) {
  const std::uintptr_t at = count > 0 ? detail::code_offset(frames[0]) : 0;
  char line[64];
  char* p = put_text(line, "Runtime error ");
  p = put_decimal(p, static_cast<unsigned>(code));
  p = put_text(p, " at $");
  p = put_hex(p, at);
  p = put_text(p, "\n  $");
  p = put_hex(p, at);
  *p++ = '\n';
  // An output that takes none of the report (closed, full, its reader gone) has failed;
  // standard error tells of it then, as careful tools do.
  int fd = STDOUT_FILENO;
  if (!write_all(fd, line, static_cast<std::size_t>(p - line))) {
    fd = STDERR_FILENO;
    write_all(fd, line, static_cast<std::size_t>(p - line));
  }
  const int limit = ::isatty(fd) ? kCallersOnTerminal : kCallersOtherwise;
  for (int i = 1; i < count && i <= limit; ++i) {
    p = put_text(line, "  $");
    p = put_hex(p, detail::code_offset(frames[i]));
    *p++ = '\n';
    write_all(fd, line, static_cast<std::size_t>(p - line));
  }
  write_all(fd, "\n", 1);
}

// The failing address and its callers, inside the program, from `skip` frames up.
// The failing address and its callers, inside the program. `from` is the return address
// into the code that found the failure, when known: the frames above it are the runtime's
// own (and, under some tools, an interceptor's), however many there are.
[[gnu::noinline]] void capture(std::uintptr_t* frames, int& count, std::uintptr_t from) {
  void* raw[kMaxFrames];
  const int n = ::backtrace(raw, kMaxFrames);
  count = 0;
  int i = 0;
  while (i < n && reinterpret_cast<std::uintptr_t>(raw[i]) != from) ++i;
  if (i == n) {
    // Past this function and its caller, library frames (operator new, for one) stand
    // between the failure and the program.
    i = 2;
    while (i < n && !detail::in_program(reinterpret_cast<std::uintptr_t>(raw[i]))) ++i;
  }
  for (; i < n; ++i) {
    const auto address = reinterpret_cast<std::uintptr_t>(raw[i]);
    if (!detail::in_program(address)) break;
    frames[count++] = address;
  }
}

[[noreturn]] void out_of_memory() {
  ::operator delete(reserve);
  reserve = nullptr;
  // A second failure while shutting down throws instead of coming back here.
  std::set_new_handler(nullptr);
  std::uintptr_t frames[kMaxFrames];
  int count;
  // Called from inside operator new: the program's frames start below the library's.
  capture(frames, count, 0);
  detail::end_with_error(kErrorOutOfMemory, frames, count, false);
}

void locate_program() {
  if (program_end == 0) dl_iterate_phdr(find_program, nullptr);
}

}  // namespace

namespace detail {

std::uintptr_t code_offset(std::uintptr_t address) {
  return (address - program_base) & 0xFFFFFFFFu;
}

bool in_program(std::uintptr_t address) {
  return address >= program_start && address < program_end;
}

void run_finalisers() {
  while (finaliser_count > 0) finalisers[--finaliser_count]();
}

void end_with_error(int code, const std::uintptr_t* frames, int count, bool from_signal) {
  // After a fault the heap may be broken: only what is safe in a signal handler runs.
  if (from_signal) {
    detail::run_emergency_shutdown(true);
  } else {
    run_finalisers();
  }
  write_report(code, frames, count);
  const int status = code > 255 ? 255 : code;
  if (from_signal) ::_exit(status);
  standard_output().flush();
  std::exit(status);
}

}  // namespace detail

void add_finaliser(Finaliser finaliser) {
  if (finaliser_count < kMaxFinalisers) finalisers[finaliser_count++] = finaliser;
}

void set_io_error(int code) {
  io_result = code;
}

[[gnu::noinline]] void io_check() {
  if (io_result == 0) return;
  const int code = io_result;
  io_result = 0;
  std::uintptr_t frames[kMaxFrames];
  int count;
  capture(frames, count, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  detail::end_with_error(code, frames, count, false);
}

void halt(int status) {
  detail::run_finalisers();
  standard_output().flush();
  // The last of the output may not have gone out.
  io_check();
  std::exit(status);
}

[[gnu::noinline]] void run_error(int code) {
  std::uintptr_t frames[kMaxFrames];
  int count;
  capture(frames, count, reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  detail::end_with_error(code, frames, count, false);
}

void init() {
  locate_program();
  // Loads the unwinder now: a fault handler must not be the first to need it.
  void* warm[1];
  ::backtrace(warm, 1);
  reserve = ::operator new(64 * 1024);
  std::set_new_handler(out_of_memory);
  detail::install_signal_handlers();
}

}  // namespace rt

#include "runtime/report.hpp"

#include <link.h>
#include <unistd.h>
#include <unwind.h>

#include "runtime/fd_io.hpp"
#include "runtime/number_text.hpp"

// Where the link puts the program's own code when the C and C++ runtimes are linked into
// it (cmake/own-code.ld); absent, and null, otherwise.
extern "C" [[gnu::weak, gnu::visibility("hidden")]] const char __termdemo_code_start[];
extern "C" [[gnu::weak, gnu::visibility("hidden")]] const char __termdemo_code_end[];

namespace termdemo::runtime::detail {

namespace {

constexpr int kCallersOnTerminal = 9;
constexpr int kCallersOtherwise = 257;

std::uintptr_t program_base = 0;
std::uintptr_t program_start = 0, program_end = 0;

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

struct Walk {
  void** frames;
  int room;
  int count;
};

_Unwind_Reason_Code take_frame(_Unwind_Context* context, void* walk_state) {
  auto& walk = *static_cast<Walk*>(walk_state);
  const _Unwind_Ptr ip = _Unwind_GetIP(context);
  // The frame of take_frames itself is left out; a zero address ends the chain.
  if (walk.count >= 0 && ip != 0) walk.frames[walk.count] = reinterpret_cast<void*>(ip);
  if (ip == 0 || ++walk.count == walk.room) return _URC_END_OF_STACK;
  return _URC_NO_REASON;
}

// The return addresses of the calls that led here, the caller's first. The unwinder
// comes with the C++ runtime; the C library's backtrace() would load it as a shared
// library first, even when it is linked in.
[[gnu::noinline]] int take_frames(void** frames, int room) {
  Walk walk{frames, room, -1};
  _Unwind_Backtrace(take_frame, &walk);
  return walk.count < 0 ? 0 : walk.count;
}

std::uintptr_t address_of(void* frame) {
  return reinterpret_cast<std::uintptr_t>(frame);
}

int index_of(void* const* raw, int n, std::uintptr_t address) {
  int i = 0;
  while (i < n && address_of(raw[i]) != address) ++i;
  return i;
}

int skip_outside_program(void* const* raw, int n, int i) {
  while (i < n && !in_program(address_of(raw[i]))) ++i;
  return i;
}

// From raw[i] on, up to the first frame that is not the program's.
void take_program_frames(Frames& frames, void* const* raw, int n, int i) {
  for (; i < n && frames.count < kMaxFrames; ++i) {
    const std::uintptr_t address = address_of(raw[i]);
    if (!in_program(address)) break;
    frames.address[frames.count++] = address;
  }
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

}  // namespace

void locate_program() {
  if (program_end != 0) return;
  dl_iterate_phdr(find_program, nullptr);
  const auto own_start = reinterpret_cast<std::uintptr_t>(__termdemo_code_start);
  const auto own_end = reinterpret_cast<std::uintptr_t>(__termdemo_code_end);
  if (own_start != 0 && own_end > own_start) {
    // Only that part of the program's code is its own.
    program_start = own_start;
    program_end = own_end;
  }
  void* first[1];
  // The unwinder's first walk sets up its tables: not in a fault's handler.
  take_frames(first, 1);
}

std::uintptr_t code_offset(std::uintptr_t address) {
  return (address - program_base) & 0xFFFFFFFFu;
}

bool in_program(std::uintptr_t address) {
  return address >= program_start && address < program_end;
}

[[gnu::noinline]] void capture_callers(Frames& frames, std::uintptr_t from) {
  void* raw[kMaxFrames];
  const int n = take_frames(raw, kMaxFrames);
  frames.count = 0;
  int i = index_of(raw, n, from);
  // Past this function and its caller, library frames (operator new, for one) stand
  // between the failure and the program.
  if (i == n) i = skip_outside_program(raw, n, 2);
  take_program_frames(frames, raw, n, i);
}

void capture_fault(Frames& frames, std::uintptr_t at) {
  void* raw[kMaxFrames];
  const int n = take_frames(raw, kMaxFrames);
  frames.count = 0;
  // The callers follow the faulting frame, which the unwinder finds past the signal frame.
  int next = index_of(raw, n, at);
  if (next < n) ++next;
  if (in_program(at) || next == n) {
    frames.address[frames.count++] = at;
  } else {
    // A fault inside a library (strlen of a null pointer, say) is found at the program's
    // call into it: a library address means nothing to addr2line on the program.
    next = skip_outside_program(raw, n, next);
  }
  take_program_frames(frames, raw, n, next);
}

void write_report(int code, const Frames& frames) {
  const std::uintptr_t at = frames.count > 0 ? code_offset(frames.address[0]) : 0;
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
  for (int i = 1; i < frames.count && i <= limit; ++i) {
    p = put_text(line, "  $");
    p = put_hex(p, code_offset(frames.address[i]));
    *p++ = '\n';
    write_all(fd, line, static_cast<std::size_t>(p - line));
  }
  write_all(fd, "\n", 1);
}

}  // namespace termdemo::runtime::detail

// Starts like termdemo, then fails in the way its argument names, so the tests can read
// the runtime error report and the exit status of each kind of failure. It also writes
// under a stream of signals, to show that no byte is lost when a write is interrupted,
// and keeps a signal handler it set before the runtime started.
#include <signal.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/short_names.hpp"
#include "termdemo/console.hpp"
#include "termdemo/exit.hpp"
#include "termdemo/text_io.hpp"

namespace {

// Each failure sits in a function of its own, called through another, so the report
// has the failing function and callers in this file for addr2line to find.
[[gnu::noinline]] void io_error(int code) {
  rt::set_io_error(code);
  rt::io_check();
  // Keeps the call from becoming a jump, so this function is the report's first frame.
  asm volatile("" ::: "memory");
}

// The faults below must reach the processor: the undefined-behaviour checker of a
// sanitizer build would otherwise stop the program before them. (clang knows the
// attribute in this spelling only, not as gnu::no_sanitize.)
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void segv() {
  // Both volatile: the compiler may drop a plain store through a known null pointer.
  volatile int* volatile target = nullptr;
  *target = 1;
}

// The fault happens inside the C library, below a call from this file.
[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void segv_in_library() {
  const char* volatile text = nullptr;
  std::printf("%zu\n", std::strlen(text));
}

[[gnu::noinline]] __attribute__((no_sanitize("undefined"))) void fpe() {
  // A known dividend of 1 compiles to a compare, not a division.
  volatile int dividend = 1, zero = 0;
  volatile int quotient = dividend / zero;
  (void)quotient;
}

[[gnu::noinline]] void ill() {
  __builtin_trap();
}

// Reading a mapped page that lies past the end of its (empty) file is a real bus error.
[[gnu::noinline]] void bus() {
  char path[] = "/tmp/runtime_probe_XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd < 0) std::_Exit(90);
  ::unlink(path);
  void* page = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  if (page == MAP_FAILED) std::_Exit(91);
  volatile char c = *static_cast<volatile char*>(page);
  (void)c;
}

[[gnu::noinline]] void oom() {
  std::string text(1 << 20, 'x');
  for (;;) text += text;
}

// `depth` nested calls above the failure, more than the report shows.
[[gnu::noinline]] int nested_io_error(int depth, int code) {
  if (depth == 0) {
    io_error(code);
    return 0;
  }
  int result = nested_io_error(depth - 1, code);
  // Work after the call keeps every level a real frame, not a loop or a jump.
  asm volatile("" : "+r"(result));
  return result;
}

// Recursion without end: the fault comes when the stack runs out, so the handler needs
// a stack of its own.
[[gnu::noinline]] int overflow(int depth, int limit) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (depth == limit) return 0;
  int result = overflow(depth + 1, limit);
  asm volatile("" : "+r"(result));
  return result + frame[0];
}

[[gnu::noinline]] void write_then_error() {
  rt::write_line("held line");
  io_error(106);
}

volatile sig_atomic_t interrupts = 0;

void count_interrupt(int) {
  interrupts = interrupts + 1;
}

constexpr std::string_view kInterruptedLine = "no byte of this line is lost to a signal 0123456789";

// `lines` copies of one line while a signal comes every millisecond. Without SA_RESTART
// a write blocked on a full pipe returns early: short, or failed with EINTR.
void write_while_interrupted(int lines) {
  struct sigaction action {};
  action.sa_handler = count_interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGALRM, &action, nullptr);
  const itimerval every_ms{{0, 1000}, {0, 1000}};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);
  for (int i = 0; i < lines; ++i) rt::write_line(kInterruptedLine);
  rt::flush();
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  rt::write_line("interrupts: ", static_cast<int>(interrupts));
}

volatile sig_atomic_t own_handler_ran = 0;

// Set before the runtime starts, as a profiling timer's handler is.
void install_own_handler() {
  struct sigaction action {};
  action.sa_handler = [](int) { own_handler_ran = 1; };
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGPROF, &action, nullptr);
}

// Two finalisers that show their order; then a normal end or error 106.
void register_finalisers() {
  rt::add_finaliser([] { rt::write_line("registered first"); });
  rt::add_finaliser([] { rt::write_line("registered second"); });
}

// Keys read with ReadKey up to the end of input (two 0 in a row), the named ones by name.
void read_named_keys() {
  struct Named {
    char key;
    const char* name;
  };
  constexpr Named kNamed[] = {{con::kKeyF11, "F11"},
                              {con::kKeyF12, "F12"},
                              {con::kKeyUp, "Up"},
                              {con::kKeyEnter, "Enter"},
                              {con::kKeyEscape, "Escape"}};
  for (;;) {
    char key = con::ReadKey();
    const bool special = key == 0;
    if (special) key = con::ReadKey();
    if (special && key == 0) return;
    const char* name = nullptr;
    for (const Named& n : kNamed) {
      if (n.key == key) name = n.name;
    }
    if (name != nullptr) {
      rt::write(name, ' ');
    } else {
      rt::write(static_cast<unsigned char>(key), ' ');
    }
  }
}

// Each number read until the end of input, in the way `how` names.
void read_numbers(std::string_view how) {
  for (;;) {
    const std::optional<std::int32_t> number =
        how == "try" ? rt::try_read_integer() : std::optional(rt::read_integer());
    if (rt::input_ended()) break;
    if (number) {
      rt::write_line(*number);
    } else {
      rt::write_line("not a number");
    }
  }
  rt::write_line("end");
}

// Window ("W" and four numbers) and GotoXY ("G" and two) as the arguments say, each
// reported on a line of its own once all have run: whether it was accepted, and WhereX and
// WhereY after it.
int place(int count, char** args) {
  std::string lines;
  for (int i = 0; i < count;) {
    const std::string_view call = args[i++];
    const int numbers = call == "W" ? 4 : 2;
    if (i + numbers > count) return 98;
    std::uint8_t n[4] = {};
    for (int k = 0; k < numbers; ++k) n[k] = static_cast<std::uint8_t>(std::atoi(args[i++]));
    const bool accepted =
        numbers == 4 ? con::Window(n[0], n[1], n[2], n[3]) : con::GotoXY(n[0], n[1]);
    lines += std::string(accepted ? "1 " : "0 ") + std::to_string(con::WhereX()) + "," +
             std::to_string(con::WhereY()) + "\n";
  }
  con::Window(1, 1, con::ScreenWidth(), con::ScreenHeight());
  con::GotoXY(1, 1);
  rt::write(lines);
  return 0;
}

// Registered before the console starts, so it runs after the console's shutdown.
void place_after_the_end() {
  rt::write_line("after the end: ", static_cast<int>(con::Window(1, 1, 10, 10)), " ",
                 static_cast<int>(con::GotoXY(1, 1)));
}

[[gnu::noinline]] int run(int argc, char** argv) {
  const std::string_view action = argc > 1 ? argv[1] : "";
  const int number = argc > 2 ? std::atoi(argv[2]) : 0;
  if (action == "io-error") io_error(number);
  if (action == "segv") segv();
  if (action == "segv-in-library") segv_in_library();
  if (action == "fpe") fpe();
  if (action == "ill") ill();
  if (action == "bus") bus();
  if (action == "oom") oom();
  if (action == "stack-overflow") overflow(0, -1);
  if (action == "deep") nested_io_error(number, 106);
  if (action == "write-then-error") write_then_error();
  if (action == "write-then-segv") {
    rt::write_line("held line");
    segv();
  }
  if (action == "interrupted-output") {
    write_while_interrupted(number);
    return 0;
  }
  if (action == "finalisers") {
    register_finalisers();
    if (number != 0) io_error(number);
    return 0;
  }
  if (action == "named-keys") {
    read_named_keys();
    return 0;
  }
  if (action == "try-integers" || action == "read-integers") {
    read_numbers(action.substr(0, action.find('-')));
    return 0;
  }
  if (action == "placement") return place(argc - 2, argv + 2);
  if (action == "row-edits") {
    rt::write("abcdef");
    con::GotoXY(3, 1);
    con::HideCursor();
    con::ClrEol();
    con::InsLine();
    con::ShowCursor();
    rt::write("x");
    return 0;
  }
  if (action == "handler-before-start") {
    ::raise(SIGPROF);
    rt::write_line(own_handler_ran ? "own handler ran" : "own handler lost");
    return 0;
  }
  return 99;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "handler-before-start") install_own_handler();
  rt::init();
  if (argc > 1 && std::string_view(argv[1]) == "placement") rt::add_finaliser(place_after_the_end);
  con::start();
  const int status = run(argc, argv);
  rt::halt(status);
}

// Processor faults become runtime errors; every other signal that would end the process,
// and an exception nobody caught, puts the terminal back first and still ends it as it
// would have; a stop from outside gives the terminal back while stopped and takes it
// again on continuing; a change of the window's size is passed on.
#include "runtime/faults.hpp"

#include <errno.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <exception>

#include "runtime/hooks.hpp"
#include "runtime/report.hpp"
#include "termdemo/exit.hpp"

namespace termdemo::runtime {

namespace {

volatile sig_atomic_t in_fault = 0;
EmergencyShutdown emergency_shutdown = nullptr;
JobControl before_stop = nullptr;
JobControl after_continue = nullptr;
WindowChange window_changed = nullptr;

// Room for the handler when the fault is a stack overflow.
alignas(16) char alternate_stack[64 * 1024];

struct FaultCode {
  int signal;
  int error;
};
constexpr FaultCode kFaults[] = {
    {SIGFPE, kErrorArithmetic},
    {SIGSEGV, kErrorAccessViolation},
    {SIGBUS, kErrorBusFault},
    {SIGILL, kErrorAccessViolation},
};

// Every signal whose default action ends the process, the processor faults and SIGKILL
// aside, and the real-time ones after them. SIGPIPE ends a pipeline's writer as before;
// SIGABRT (abort, std::terminate) and SIGTRAP (a breakpoint with no debugger to take it)
// end it as before too, only with the settings back.
constexpr int kTerminationSignals[] = {
    SIGHUP,  SIGINT,    SIGQUIT, SIGTRAP, SIGABRT,   SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
    SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS,
};

// Stops that give the terminal back: any of them from outside, and TTIN and TTOU also
// from the kernel when the program reads, writes or sets the terminal from the background.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

std::uintptr_t fault_address(void* context) {
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  (void)context;
  return 0;
#endif
}

void run_emergency_shutdown(bool with_held_output) {
  if (emergency_shutdown) emergency_shutdown(with_held_output);
}

int error_of(int signal) {
  for (const FaultCode& f : kFaults) {
    if (f.signal == signal) return f.error;
  }
  return kErrorAccessViolation;
}

void on_fault(int signal, siginfo_t*, void* context) {
  const int error = error_of(signal);
  if (in_fault) {
    // A fault while shutting down after one: the shutdown knows what it has done already.
    run_emergency_shutdown(true);
    ::_exit(error);
  }
  in_fault = 1;
  detail::Frames frames;
  detail::capture_fault(frames, fault_address(context));
  // The heap may be broken: only what is safe in a signal handler runs.
  run_emergency_shutdown(true);
  detail::write_report(error, frames);
  ::_exit(detail::exit_status(error));
}

std::terminate_handler previous_terminate = nullptr;

// An exception nobody caught: the program's state cannot be trusted, so only what the
// fault path does runs; then the C++ runtime's own handler says what was thrown and
// aborts, which puts the settings back again on the way.
[[noreturn]] void on_terminate() {
  run_emergency_shutdown(true);
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

void on_termination(int signal) {
  run_emergency_shutdown(false);
  // SA_RESETHAND has put the default action back; with SA_NODEFER it acts at once.
  ::raise(signal);
}

void on_stop(int signal) {
  const int saved_errno = errno;
  if (before_stop) before_stop();
  // Stop as the default action would: put it back, unblock the signal, raise it.
  struct sigaction stop {};
  struct sigaction ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(signal, &stop, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  // Continued, or never stopped: the kernel drops the stop of an orphaned process group,
  // and then no SIGCONT comes to take the terminal back.
  ::sigprocmask(SIG_BLOCK, &only, nullptr);
  ::sigaction(signal, &ours, nullptr);
  if (after_continue) after_continue();
  errno = saved_errno;
}

void on_continue(int) {
  const int saved_errno = errno;
  if (after_continue) after_continue();
  errno = saved_errno;
}

void on_window_change(int) {
  const int saved_errno = errno;
  if (window_changed) window_changed();
  errno = saved_errno;
}

// Installs `handler` for `signal` only over the default action. A signal the parent chose
// to ignore stays ignored; a handler something in the process set before us (a profiling
// timer's, say) stays too. One call in the usual case, where the action was the default:
// the old one is put back otherwise, and as every signal is blocked meanwhile, ours never
// runs in between.
void install_over_default(int signal, const struct sigaction& handler) {
  struct sigaction old {};
  ::sigaction(signal, &handler, &old);
  if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) {
    ::sigaction(signal, &old, nullptr);
  }
}

void install_fault_handlers() {
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction fault {};
  fault.sa_sigaction = on_fault;
  fault.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&fault.sa_mask);
  for (const FaultCode& f : kFaults) ::sigaction(f.signal, &fault, nullptr);
}

void install_termination_handlers() {
  struct sigaction termination {};
  termination.sa_handler = on_termination;
  termination.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&termination.sa_mask);
  for (const int signal : kTerminationSignals) install_over_default(signal, termination);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    install_over_default(signal, termination);
  }
}

// A continue that came while the stop handler was still giving the terminal back waits
// until it has stopped; a stop waits until a continue has taken the terminal again, and a
// second stop until the first is over, so that one continue is enough.
void install_job_control_handlers() {
  struct sigaction action {};
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGCONT);
  for (const int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  action.sa_handler = on_stop;
  for (const int signal : kStopSignals) install_over_default(signal, action);
  action.sa_handler = on_continue;
  install_over_default(SIGCONT, action);
}

}  // namespace

void set_emergency_shutdown(EmergencyShutdown shutdown) {
  emergency_shutdown = shutdown;
}

void set_job_control(JobControl stop, JobControl resume) {
  before_stop = stop;
  after_continue = resume;
}

void set_window_change(WindowChange changed) {
  window_changed = changed;
}

namespace detail {

void install_signal_handlers() {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  install_fault_handlers();
  install_termination_handlers();
  install_job_control_handlers();
  // Only ever a redraw, so it is taken even where the parent ignored it.
  struct sigaction resize {};
  resize.sa_handler = on_window_change;
  resize.sa_flags = SA_RESTART;
  sigemptyset(&resize.sa_mask);
  ::sigaction(SIGWINCH, &resize, nullptr);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void install_terminate_handler() {
  previous_terminate = std::set_terminate(on_terminate);
}

}  // namespace detail

}  // namespace termdemo::runtime

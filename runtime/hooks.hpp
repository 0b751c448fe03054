#pragma once
// How the layer above plugs into the runtime's signal handling: what a handler may still
// do for the terminal before the process ends or stops.

namespace termdemo::runtime {

// What a signal handler may still do before the process ends: put the terminal settings
// back and, after a processor fault or an exception nobody caught, send the held output.
// It must be async-signal-safe; it replaces the finalisers then, and runs before a
// termination signal acts.
using EmergencyShutdown = void (*)(bool with_held_output);
void set_emergency_shutdown(EmergencyShutdown shutdown);

// A stop signal from outside: `before_stop` runs, then the process stops; `after_continue`
// runs once it goes on (also after a stop by SIGSTOP, and when the kernel refuses the stop
// of an orphaned process group). Both run in signal handlers: async-signal-safe only.
using JobControl = void (*)();
void set_job_control(JobControl before_stop, JobControl after_continue);

// The terminal's window size changed (SIGWINCH): `changed` runs in the signal handler,
// async-signal-safe only. Calls the handler interrupts are restarted.
using WindowChange = void (*)();
void set_window_change(WindowChange changed);

}  // namespace termdemo::runtime

#pragma once
// Which terminal the standard descriptors name, and the console's own descriptors kept
// off the standard numbers, so none of them can pass for a standard one left closed.

namespace termdemo::console {

// `fd`, moved above 2 when it took a standard number; -1 when that fails (`fd` is then
// closed) or `fd` is -1.
int above_standard(int fd);

// Two terminals are one: the same device, or both the controlling terminal, however
// each is named (/dev/tty is that terminal under a device number of its own).
bool same_terminal(int a, int b);

// `fd` is the controlling terminal of the session this process leads: its hang-up sends
// this process SIGHUP.
bool leads_session_of(int fd);

}  // namespace termdemo::console

#pragma once
// Figures of a running process read from /proc.
#include <sys/types.h>

namespace benchproc {

// Peak resident set (VmHWM) in KiB; the bench stops with a message when it is not there.
long peak_rss_kib(pid_t pid);

}  // namespace benchproc

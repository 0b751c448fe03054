#pragma once
// Start-up to the complete first screen, timed with as little around it as can be: the
// program is spawned on a new pseudo-terminal, and its output is only counted (and the
// cursor question answered at once) until all the bytes of its first screen are there.
// No emulator reads it meanwhile, so the figure is the program's own and the kernel's.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace benchstart {

// `command` in a session of its own whose controlling terminal is the slave of `master`,
// opened by name after the new session begins: no fork of the bench's own pages, as with
// a plain fork.
pid_t spawn_on(const std::vector<std::string>& command, int master);
// All of `bytes` to `fd`, as typed at the terminal.
void write_all(int fd, std::string_view bytes);

// Milliseconds from the spawn of `command` to the arrival of the first `screen_bytes` bytes
// on an 80 by 25 terminal; then the program is sent "0" and Enter and must end with 0.
double time_to_screen(const std::vector<std::string>& command, std::size_t screen_bytes);

}  // namespace benchstart

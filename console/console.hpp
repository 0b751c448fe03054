#pragma once
// The console operations the program calls. Everything written to standard output and
// read from standard input goes through the console once it has started.

// Clears the current window in the current attribute; the cursor goes to its top-left.
void ClearWindow();

// One key, without echo; a special key gives 0 and then its code on the next call.
char ReadKey();

namespace con {

// Takes over standard input and output: screen size, raw keyboard mode when the
// output is a terminal, the cursor question, and the shutdown in the exit chain.
void start(int in_fd = 0, int out_fd = 1);

}  // namespace con

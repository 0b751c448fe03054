#pragma once
// The menu shell: the program's only loop.

// Clears the window, shows the menu, reads a choice and runs its demonstration, until
// the line "0"; then ends the process through the runtime's exit.
[[noreturn]] void MainMenu();

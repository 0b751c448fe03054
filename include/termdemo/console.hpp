#pragma once
// The console operations a program calls. Everything written to standard output and
// read from standard input goes through the console once it has started.
#include <cstdint>

namespace termdemo::console {

// Takes over standard input and output: screen size, raw keyboard mode when the
// output is a terminal, the cursor question, and the shutdown in the exit chain.
void start(int in_fd = 0, int out_fd = 1);

// Clears the current window in the current attribute; the cursor goes to its top-left.
void ClearWindow();

// One key, without echo; a special key gives 0 and then its code on the next call.
char ReadKey();

// Window-relative cursor, from 1. A position outside the window is ignored.
void GotoXY(std::uint8_t column, std::uint8_t row);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Deletes the cursor's row inside the window; the bottom row comes in blank.
void DeleteLine();

// Screen corners, inclusive. A rectangle that does not fit the screen is ignored; an
// accepted one puts the cursor at its top-left.
void Window(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);

// The current attribute for text written from now on; nothing on screen is repainted.
void TextColor(std::uint8_t colour);
void TextBackground(std::uint8_t colour);
void HighVideo();
void LowVideo();
void NormVideo();

}  // namespace termdemo::console

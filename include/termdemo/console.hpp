#pragma once
// The console: a screen of character cells with a window, a cursor and a text attribute,
// and a keyboard, over an ANSI terminal. Once started it carries everything written to
// standard output and read from standard input through termdemo/text_io.hpp. One thread
// and one console per process. What is written is held, and sent when the program waits
// for a key or a line, at its end, or by termdemo::runtime::flush(). The reference, with
// the key table: docs/library.md.
#if __cplusplus < 202002L
#error "termdemo's headers need C++20 or later: compile with -std=c++20"
#endif
#include <chrono>
#include <cstdint>
#include <optional>

namespace termdemo::console {

struct StartOptions {
  // On a terminal, every way out sends the reset to the terminal's default colours just
  // before its settings go back; the cursor stays where it is. Off, the colours last set
  // stay in force after the program ends.
  bool default_colours_at_exit = false;
  // On a terminal, its own interrupt, quit and suspend keys (Ctrl+C, Ctrl+\, Ctrl+Z as it
  // defines them) keep their meaning in raw mode, whether standard input is the terminal
  // or not: they end or stop the program by their signal, its settings put back first,
  // and ReadKey never sees them; on continuing, raw mode and the screen come back. Off,
  // they arrive as keys 3, 28 and 26.
  bool signal_keys = false;
};

// Takes over standard input and output (descriptors 0 and 1) for the rest of the run:
// the screen's size, raw keyboard mode when the output is a terminal, the question where
// its cursor is (up to a second's wait), and the console's shutdown in the exit chain
// (termdemo/exit.hpp), which sends what is held and puts the terminal's settings back
// however the program ends. Runs termdemo::runtime::init() first when nobody has. A call
// while the console runs changes only the options; one after its shutdown does nothing.
// Every operation below starts the console itself, with the default options, when this
// has not run; after the console's shutdown (code that runs late in the exit) those that
// change the screen do nothing and ReadKey gives 0. Output that is no terminal gets only
// text and line feeds, for an 80 by 25 screen; input that is no terminal is read as lines,
// without echo.
void start(const StartOptions& options = {});

// The screen's size in cells as found at start-up: the terminal's, 1 to 255 each (a
// terminal that reports 0 or nothing counts as 80 by 25, a larger one as 255), or 80 by
// 25 when the output is no terminal. A later resize changes neither: the terminal then
// shows what fits and the rest once it is large enough again.
std::uint8_t ScreenWidth();
std::uint8_t ScreenHeight();

// Screen corners, from 1, inclusive. Accepted when 1 <= left <= right <= ScreenWidth()
// and 1 <= top <= bottom <= ScreenHeight(): output, wrapping, scrolling and clearing
// then stay inside it, and the cursor goes to its top-left. Anything else is ignored,
// and so is every call after the console's shutdown: false, with nothing changed.
bool Window(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom);

// Blanks the window in the current attribute (its background shows); the cursor goes to
// its top-left.
void ClearWindow();

// The cursor, from 1 at the window's top-left. A position outside the window, 0
// included, is ignored, as is a call after the console's shutdown: false, with nothing
// changed.
bool GotoXY(std::uint8_t column, std::uint8_t row);
std::uint8_t WhereX();
std::uint8_t WhereY();

// Deletes the cursor's row inside the window: the rows below move up and the bottom row
// comes in blank in the current attribute. The cursor stays.
void DeleteLine();

// From the cursor to the window's right column blank in the current attribute (its
// background shows); the cursor stays. Output that is no terminal gets those blanks.
void ClrEol();

// Inserts a blank row in the current attribute at the cursor's row inside the window: that
// row and those below move down and the window's bottom row is lost. The cursor stays.
// Output that is no terminal gets nothing.
void InsLine();

// The terminal's cursor hidden, or shown, from the next update on (nothing is sent while
// it already is), and again after a redraw. Every way out shows it again, and so does a
// stop: it is hidden again on continuing. Nothing on output that is no terminal.
void HideCursor();
void ShowCursor();

// The text attribute for what is written from now on; nothing on the screen changes.
// Bits 0-3 the foreground (0 Black, 1 Blue, 2 Green, 3 Cyan, 4 Red, 5 Magenta, 6 Brown,
// 7 Light Grey, and 8 to 15 the same colours bright: Dark Grey, Light Blue, Light Green,
// Light Cyan, Light Red, Light Magenta, Yellow, White), bits 4-6 the background (0 to 7,
// no bright ones), bit 7 blink. It is 7, light grey on black, at start.
// TextColor: the foreground becomes colour modulo 16 and blink is on exactly when colour
// is above 15; the background stays.
void TextColor(std::uint8_t colour);
// The background becomes colour modulo 8; the foreground and blink stay.
void TextBackground(std::uint8_t colour);
// TextColor of the attribute with bit 3 set, or cleared: brighter or darker foreground.
// Both pass the whole attribute through TextColor, so on a background other than black
// they also switch blink on.
void HighVideo();
void LowVideo();
// Back to 7: light grey on black, no blink.
void NormVideo();

// The colours by name, for TextColor and TextBackground (a background takes kBlack to
// kLightGrey only), and blink to add to a foreground: TextColor(kRed + kBlink).
inline constexpr std::uint8_t kBlack = 0, kBlue = 1, kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5,
                              kBrown = 6, kLightGrey = 7, kDarkGrey = 8, kLightBlue = 9,
                              kLightGreen = 10, kLightCyan = 11, kLightRed = 12, kLightMagenta = 13,
                              kYellow = 14, kWhite = 15, kBlink = 128;

// The keys by name, as char so that they compare with what ReadKey gives:
// ReadKey() == kKeyF11 matches F11 although its code, 133, is negative as char.
// A special key's code comes on the call after the one that gave 0.
inline constexpr char kKeyUp = 72, kKeyDown = 80, kKeyLeft = 75, kKeyRight = 77, kKeyHome = 71,
                      kKeyEnd = 79, kKeyPageUp = 73, kKeyPageDown = 81, kKeyInsert = 82,
                      kKeyDelete = 83;
inline constexpr char kKeyF1 = 59, kKeyF2 = 60, kKeyF3 = 61, kKeyF4 = 62, kKeyF5 = 63, kKeyF6 = 64,
                      kKeyF7 = 65, kKeyF8 = 66, kKeyF9 = 67, kKeyF10 = 68,
                      kKeyF11 = static_cast<char>(133), kKeyF12 = static_cast<char>(134),
                      kKeyF13 = 86, kKeyF14 = 87, kKeyF15 = 88, kKeyF16 = 89, kKeyF17 = 90,
                      kKeyF18 = 91, kKeyF19 = 92, kKeyF20 = 93;
// Ordinary keys, given at once (Backspace whether the terminal sends 8 or 127).
inline constexpr char kKeyBackspace = 8, kKeyTab = 9, kKeyEnter = 13, kKeyEscape = 27;

// One key, without echo, after waiting as long as it takes. An ordinary key gives its
// byte (Enter 13, Backspace 8, Tab 9, Ctrl+A to Ctrl+Z 1 to 26, Escape alone 27 after
// 10 ms); a special key gives 0, then its code on the next call (the key table in
// docs/library.md; kKeyUp and the others above name them). Codes above 127 come back
// negative as char: compare with the named keys, or static_cast<unsigned char>(ReadKey())
// with numbers. 0 at end of input, on every call: a 0 is the end exactly when
// termdemo::runtime::input_ended() is true after it.
char ReadKey();

// Keys without blocking. Both take from ReadKey's own queue, so no key is seen twice or
// lost, and both send held output first, even when a key is there already.
// True when ReadKey would return without waiting for a key to be typed: keys typed
// ahead (read by the console or still in the terminal), the code owed after a special
// key's 0, a lone Escape, and the end of input too, so a loop `while (!KeyPressed())`
// ends. Never waits for a key: only in the second after start-up, when what has come
// may be the start of a late answer to the cursor question, it waits up to 10 ms a piece
// for the rest, so that the answer is never taken for keys.
bool KeyPressed();
// ReadKey giving up after `timeout`: std::nullopt when no key has come by then (0 or
// less: only what is there now). A key whose first byte came in time is read whole (its
// 10 ms pauses may add a little); the code owed after a 0 comes at once. 0 at end of
// input, as from ReadKey.
std::optional<char> ReadKeyFor(std::chrono::milliseconds timeout);

}  // namespace termdemo::console

#pragma once
// The names the bench gives its programs and the terminal type it tells them: keys of its
// JSON, and the rows of its tables and goals.

namespace benchnames {

// The terminal type both menu programs are told; the curses library reads its description.
inline constexpr const char* kTerm = "xterm-256color";

// On the terminal.
inline constexpr const char* kNormal = "termdemo";
inline constexpr const char* kStaticPie = "termdemo, static PIE";
inline constexpr const char* kShared = "termdemo, shared runtimes";
inline constexpr const char* kCurses = "curses menu";
inline constexpr const char* kFloor = "floor";
inline constexpr const char* kAskingFloor = "floor, asking where the cursor is";
inline constexpr const char* kAskingFloorStatic = "floor, asking, static PIE";

// On the plain-text path, beside the three termdemo builds. The goal's reference is the
// loop with the C library's own buffering; the other two are floors tuned to termdemo's
// 64 KiB blocks.
inline constexpr const char* kPlainOneWrite = "floor: one write a pass, 64 KiB buffer";
inline constexpr const char* kPlainLines = "floor: fwrite and putc a line, 64 KiB buffer";
inline constexpr const char* kPlainFputs = "getline/fputs loop";

}  // namespace benchnames

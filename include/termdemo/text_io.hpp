#pragma once
// Writing to standard output and reading from standard input. Once the console has
// started, both go through it: output is placed, wrapped and scrolled in its window, and
// lines typed on a terminal are echoed and edited. Every call ends with the I/O check
// (termdemo/exit.hpp). Mixing these with the standard C++ streams or stdio on the same
// descriptors puts text out of order and, on a terminal in raw mode, out of place.
#if __cplusplus < 202002L
#error "termdemo's headers need C++20 or later: compile with -std=c++20"
#endif
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "termdemo/exit.hpp"

namespace termdemo::runtime {

// Every double is written as exactly this many characters: sign or blank, one digit, a
// point, 14 digits, "E", the exponent's sign and three digits (" 1.50000000000000E+000").
inline constexpr std::size_t kDoubleTextSize = 22;

// What write() needs inline; not for calling directly.
namespace detail {

// Each item as text. A text stays where it is; a character or a number is formatted into
// the object returned, which lives until the write has ended.
inline std::string_view item_text(std::string_view text) {
  return text;
}
inline std::string_view item_text(const char* text) {
  return text;
}
inline std::string_view item_text(const std::string& text) {
  return text;
}

struct CharText {
  char c;
  operator std::string_view() const { return {&c, 1}; }
};
inline CharText item_text(char c) {
  return {c};
}

struct NumberText {
  char digits[24];
  std::size_t size;
  operator std::string_view() const { return {digits, size}; }
};

// Every integer type is a number, unsigned char included: only char is a character.
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) NumberText item_text(T value) {
  NumberText text;
  const auto result = std::to_chars(text.digits, text.digits + sizeof text.digits, value);
  text.size = static_cast<std::size_t>(result.ptr - text.digits);
  return text;
}

struct DoubleText {
  char text[kDoubleTextSize];
  operator std::string_view() const { return {text, kDoubleTextSize}; }
};
DoubleText item_text(double value);

// The line end of a write_line goes as a flag, not as a piece of its own.
void send_pieces(std::span<const std::string_view> pieces, bool line_end);

template <typename... Texts>
void send_texts(bool line_end, const Texts&... texts) {
  const std::array<std::string_view, sizeof...(Texts)> pieces = {std::string_view(texts)...};
  send_pieces(pieces, line_end);
}

}  // namespace detail

// One write of any number of items: texts (std::string_view, const char*, std::string),
// single characters (char), integers of any type (unsigned char, the type WhereX returns,
// included: it is written as a number) and doubles (kDoubleTextSize characters). All are
// formatted first, then handed to standard output together. Every byte takes one cell of
// the screen; line feed, carriage return, backspace and tab act as on a typewriter inside
// the window, and an Escape byte is dropped. Output is held, and sent before the program
// waits for input or ends, or by flush().
template <typename... Items>
void write(const Items&... items) {
  detail::send_texts(false, detail::item_text(items)...);
  io_check();
}

// write(), then a line end.
template <typename... Items>
void write_line(const Items&... items) {
  detail::send_texts(true, detail::item_text(items)...);
  io_check();
}

// Sends what standard output holds now, without waiting for anything. Held output
// otherwise goes out only when the program waits for input or ends, or past 64 KiB: a
// program that paces its output itself (a sleep between lines) calls this after each.
void flush();

// The rest of the current input line, without its line end, which stays for
// discard_line(): a second read_line() without a discard_line() between gives "" for ever.
// A line typed on a terminal is echoed and edited (the erase key, Enter or Ctrl+J to end
// it). "" at end of input.
std::string read_line();

// Skips the rest of the current line through its line end; when that end was already
// taken, reads one more whole line and drops it. Nothing at end of input.
void discard_line();

// Skips characters 0 to 32 across lines, then reads one number text: an optional sign, an
// optional base prefix ($, 0x, 0X, x or X hexadecimal, % binary, & octal) and digits, at
// most 255 characters, within the signed 32-bit range in decimal (any 32-bit pattern in
// the other bases). Anything else ends the program with runtime error 106 at the I/O
// check. 0 at end of input.
std::int32_t read_integer();

// read_integer() for a program that asks again: the same rules and the same text taken,
// but a text that is no number in range gives std::nullopt and records no error, so the
// program goes on; what ended the text stays for the next read, as there. std::nullopt
// also at end of input, with input_ended() true.
std::optional<std::int32_t> try_read_integer();

// The number a whole text reads as by read_integer()'s rules, characters 0 to 32 allowed
// around it; std::nullopt when it holds anything else, or nothing. Reads no input: for a
// field typed as a line (read_line), where an empty answer must not wait for another.
std::optional<std::int32_t> parse_integer(std::string_view text);

// True when the last read of standard input met its end: a line read (read_line,
// discard_line, read_integer, try_read_integer) or a key read (ReadKey, ReadKeyFor,
// KeyPressed of termdemo/console.hpp). ReadKey's 0 means end of input exactly when
// input_ended() is true afterwards. Each kind, once at the end, stays there. When standard
// input is no terminal, line reads take it in large blocks: keys find its end while lines
// held still come.
bool input_ended();

}  // namespace termdemo::runtime

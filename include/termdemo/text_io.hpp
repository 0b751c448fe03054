#pragma once
// Text streams of the runtime: standard input and output over small devices, and the
// write and read operations of the program, each followed by the I/O check.
#include <array>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "termdemo/exit.hpp"
#include "termdemo/number_text.hpp"

namespace termdemo::runtime {

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual void write(std::string_view bytes) = 0;
  // The items of one write, in order. Unless a device takes them as they are, they are
  // joined and written as one piece.
  virtual void write_pieces(std::span<const std::string_view> pieces);
  // Sends whatever the device still holds.
  virtual void flush() = 0;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The next whole line, without its line end; false at end of input.
  virtual bool read_line(std::string& line) = 0;
};

// The console plugs itself in here at start-up; until then descriptors 0 and 1 serve.
void set_standard_output(OutputDevice* device);
void set_standard_input(InputDevice* device);
OutputDevice& standard_output();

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

// A double with no width given: always its 22 characters.
struct DoubleText {
  char text[kDoubleTextSize];
  operator std::string_view() const { return {text, kDoubleTextSize}; }
};
inline DoubleText item_text(double value) {
  DoubleText text;
  put_double(text.text, value);
  return text;
}

void send_pieces(std::span<const std::string_view> pieces);

template <typename... Texts>
void send_texts(const Texts&... texts) {
  const std::array<std::string_view, sizeof...(Texts)> pieces = {std::string_view(texts)...};
  send_pieces(pieces);
}

}  // namespace detail

// One write: all items formatted first, then handed to standard output together, each
// text as it is.
template <typename... Items>
void write(const Items&... items) {
  detail::send_texts(detail::item_text(items)...);
  io_check();
}

template <typename... Items>
void write_line(const Items&... items) {
  write(items..., '\n');
}

// The rest of the current input line; its line end stays for discard_line.
std::string read_line();

// Skips the rest of the current line through its line end; when that end was already
// taken, reads one more whole line and drops it.
void discard_line();

// Skips characters 0 to 32 across lines, then reads one number text; 0 at end of input.
// A text that is no number in range records error 106, which the I/O check turns into
// the runtime error.
std::int32_t read_integer();

// True once a line read has met the end of standard input.
bool input_ended();

}  // namespace termdemo::runtime

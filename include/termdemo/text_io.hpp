#pragma once
// Text streams of the runtime: standard input and output over small devices, and the
// write and read operations of the program, each followed by the I/O check.
#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "termdemo/exit.hpp"
#include "termdemo/number_text.hpp"

namespace rt {

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual void write(std::string_view bytes) = 0;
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

inline void append_item(std::string& out, std::string_view text) {
  out.append(text);
}
inline void append_item(std::string& out, const char* text) {
  out.append(text);
}
inline void append_item(std::string& out, const std::string& text) {
  out.append(text);
}
inline void append_item(std::string& out, char c) {
  out.push_back(c);
}

// Every integer type is a number, unsigned char included: only char is a character.
template <std::integral T>
requires(!std::same_as<T, char> && !std::same_as<T, bool>) void append_item(std::string& out,
                                                                            T value) {
  char digits[24];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  // A pointer and a length: g++ 12 at -O3 warns of an overlap (-Wrestrict) that cannot
  // happen when the range form of append is inlined here.
  out.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

// A double with no width given: always its 22 characters.
inline void append_item(std::string& out, double value) {
  char text[kDoubleTextSize];
  out.append(text, put_double(text, value));
}

std::string& write_buffer();
void send_write();

}  // namespace detail

// One write: all items formatted first, then handed to standard output together.
template <typename... Items>
void write(const Items&... items) {
  std::string& buffer = detail::write_buffer();
  (detail::append_item(buffer, items), ...);
  detail::send_write();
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

}  // namespace rt

#include "termdemo/text_io.hpp"

#include <unistd.h>

#include <algorithm>
#include <optional>

#include "runtime/devices.hpp"
#include "runtime/fd_io.hpp"
#include "runtime/number_text.hpp"

namespace termdemo::runtime {

namespace {

FdWriter default_output(STDOUT_FILENO);
FdLineReader default_input(STDIN_FILENO);

OutputDevice* output = &default_output;
InputDevice* input = &default_input;

// The current input line. `line_end_pending` says its line end has not been taken.
struct InputLine {
  std::string text;
  std::size_t pos = 0;
  bool line_end_pending = false;
  bool ended = false;
};
InputLine current;
// The last read was one of keys, and what it found; line reads clear the first.
bool last_read_keys = false;
bool keys_ended = false;

// Makes a line current when the last one was used up through its line end.
bool ensure_line() {
  last_read_keys = false;
  if (current.line_end_pending) return true;
  current.pos = 0;
  if (!input->read_line(current.text)) {
    current.text.clear();
    current.ended = true;
    return false;
  }
  current.line_end_pending = true;
  return true;
}

bool is_separator(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Drops separators, the line ends between lines included, up to the next character of a
// number text; false when the input ends first.
bool skip_separators() {
  for (;;) {
    if (!ensure_line()) return false;
    const std::string& text = current.text;
    while (current.pos < text.size() && is_separator(text[current.pos])) ++current.pos;
    if (current.pos < text.size()) return true;
    current.line_end_pending = false;
  }
}

}  // namespace

void set_standard_output(OutputDevice* device) {
  output = device ? device : &default_output;
}
void set_standard_input(InputDevice* device) {
  input = device ? device : &default_input;
  // A new device starts a new stream: nothing of the old one's line is left over.
  current = InputLine{};
}
OutputDevice& standard_output() {
  return *output;
}

void OutputDevice::write_pieces(std::span<const std::string_view> pieces, bool line_end) {
  if (pieces.size() == 1 && !line_end) {
    write(pieces.front());
    return;
  }
  // Never destroyed: output may still come late in the exit, after static destructors.
  static std::string& joined = *new std::string;
  joined.clear();
  for (const std::string_view piece : pieces) joined.append(piece);
  if (line_end) joined.push_back('\n');
  write(joined);
}

namespace detail {

DoubleText item_text(double value) {
  DoubleText text;
  put_double(text.text, value);
  return text;
}

void send_pieces(std::span<const std::string_view> pieces, bool line_end) {
  output->write_pieces(pieces, line_end);
}

}  // namespace detail

void flush() {
  output->flush();
  io_check();
}

std::string read_line() {
  std::string line;
  if (ensure_line()) {
    // The rest of the line is handed over, not copied: a line may be as large as memory.
    if (current.pos != 0) current.text.erase(0, current.pos);
    line = std::move(current.text);
    current.text.clear();
    current.pos = 0;
  }
  io_check();
  return line;
}

void discard_line() {
  if (ensure_line()) {
    current.pos = current.text.size();
    current.line_end_pending = false;
  }
  io_check();
}

namespace {

// The next number text, taken from the current line; nullopt at end of input.
std::optional<IntegerText> take_number_text() {
  if (!skip_separators()) return std::nullopt;
  // The character that ends the number text, or whatever follows its 255th character,
  // stays for the next read or discard.
  const std::string_view rest = std::string_view(current.text).substr(current.pos);
  const auto end = rest.begin() + std::min(rest.size(), kMaxNumberText);
  const auto length =
      static_cast<std::size_t>(std::find_if(rest.begin(), end, is_separator) - rest.begin());
  current.pos += length;
  return integer_from_text(rest.substr(0, length));
}

}  // namespace

std::int32_t read_integer() {
  std::int32_t value = 0;
  if (const auto read = take_number_text()) {
    if (read->error != 0) set_io_error(read->error);
    value = read->value;
  }
  io_check();
  return value;
}

std::optional<std::int32_t> try_read_integer() {
  const auto read = take_number_text();
  io_check();
  if (!read || read->error != 0) return std::nullopt;
  return read->value;
}

std::optional<std::int32_t> parse_integer(std::string_view text) {
  const auto first = std::find_if_not(text.begin(), text.end(), is_separator);
  const auto end = std::find_if(first, text.end(), is_separator);
  if (first == end || std::find_if_not(end, text.end(), is_separator) != text.end() ||
      static_cast<std::size_t>(end - first) > kMaxNumberText)
    return std::nullopt;
  const IntegerText read = integer_from_text({first, end});
  if (read.error != 0) return std::nullopt;
  return read.value;
}

void note_key_read(bool at_end) {
  last_read_keys = true;
  keys_ended = at_end;
}

bool input_ended() {
  return last_read_keys ? keys_ended : current.ended;
}

}  // namespace termdemo::runtime

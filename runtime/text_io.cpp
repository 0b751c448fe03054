#include "text_io.hpp"

#include <unistd.h>

#include "fd_io.hpp"

namespace rt {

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

// Makes a line current when the last one was used up through its line end.
bool ensure_line() {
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

namespace detail {

std::string& write_buffer() {
  static std::string buffer;
  return buffer;
}

void send_write() {
  std::string& buffer = write_buffer();
  output->write(buffer);
  buffer.clear();
}

}  // namespace detail

std::string read_line() {
  std::string line;
  if (ensure_line()) {
    line.assign(current.text, current.pos, std::string::npos);
    current.pos = current.text.size();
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

bool input_ended() {
  return current.ended;
}

}  // namespace rt

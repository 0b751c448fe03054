#pragma once
// The devices under the runtime's standard input and output: descriptors 0 and 1 until
// the console plugs itself in at start-up, and again after its shutdown.
#include <span>
#include <string>
#include <string_view>

namespace termdemo::runtime {

class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  virtual void write(std::string_view bytes) = 0;
  // The items of one write, in order, and a line end after them when `line_end` says so.
  // Unless a device takes them as they are, they are joined and written as one piece.
  virtual void write_pieces(std::span<const std::string_view> pieces, bool line_end);
  // Sends whatever the device still holds.
  virtual void flush() = 0;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  // The next whole line, without its line end; false at end of input.
  virtual bool read_line(std::string& line) = 0;
};

// Null puts the descriptor back.
void set_standard_output(OutputDevice* device);
void set_standard_input(InputDevice* device);
OutputDevice& standard_output();

// The console's keys are another reader of standard input: each key read says here
// whether it met the end of input, so input_ended() tells what the last read found.
void note_key_read(bool at_end);

}  // namespace termdemo::runtime

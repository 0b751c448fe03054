#pragma once
// Reading a line from key codes: what is stored, what is echoed, when the line ends.
// Pure logic; the console feeds it keys and sends the echo through the screen.
#include <cstdint>
#include <string>

namespace termdemo::console {

class LineEditor {
 public:
  // Every this many characters typed without a line end become part of the line for good.
  static constexpr std::size_t kCommitSize = 256;

  // Handles one key code and appends its echo; true when the line has ended.
  bool feed(std::uint8_t code, std::string& echo);

  const std::string& line() const { return line_; }
  // Hands the line over and starts the next one.
  std::string take();

 private:
  std::string line_;
  std::size_t committed_ = 0;
  bool skip_next_ = false;  // a 0 came: the special key's code that follows is ignored
};

}  // namespace termdemo::console

#pragma once
// Reading a line from key codes: what is stored, what is echoed, when the line ends.
// Pure logic; the console feeds it keys and sends the echo through the screen.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keyboard.hpp"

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

// One line from `keyboard`: each key's echo goes to `echo` before the next key is taken.
// At the end of input what was typed is the line; false when that is nothing.
template <typename Echo>
bool read_line(Keyboard& keyboard, LineEditor& editor, std::string& line, Echo&& echo) {
  std::string bytes;
  for (;;) {
    const auto key = keyboard.next_key();
    if (!key) {
      line = editor.take();
      return !line.empty();
    }
    bytes.clear();
    const bool done = editor.feed(*key, bytes);
    if (!bytes.empty()) echo(std::string_view(bytes));
    if (done) {
      line = editor.take();
      return true;
    }
  }
}

}  // namespace termdemo::console

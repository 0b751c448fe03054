/*
 * Builds a line from key codes, one per feed call, appending the echo for the caller to send.
 */
#include "console/line_editor.hpp"

#include <utility>

#include "console/codes.hpp"

namespace termdemo::console {

bool LineEditor::feed(std::uint8_t code, std::string& echo) {
  // Tested before the switch, so a special key's second code equal to kCarriageReturn cannot end
  // the line.
  if (skip_next_) {
    skip_next_ = false;
    return false;
  }
  switch (code) {
    case kCarriageReturn:
    case kLineFeed:
      echo.push_back('\n');
      return true;
    case kBackspace:
      if (line_.size() > committed_) {
        line_.pop_back();
        echo += "\b \b";
      }
      return false;
    case kEscape:
      return false;
    case kSpecialKeyPrefix:
      skip_next_ = true;
      return false;
    default:
      line_.push_back(static_cast<char>(code));
      // At 256 characters backspace stops working; a 257th can still be erased.
      if (line_.size() - committed_ == kCommitSize) committed_ = line_.size();
      echo.push_back(static_cast<char>(code));
      return false;
  }
}

std::string LineEditor::take() {
  std::string line = std::exchange(line_, {});
  // Left at 256, this would block backspace in the next line.
  committed_ = 0;
  skip_next_ = false;
  return line;
}

}  // namespace termdemo::console

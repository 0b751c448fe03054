#pragma once
// Sorts what the terminal's input holds while start-up waits for the answer to the
// cursor question: the answer, keys typed ahead, and the terminal's other messages
// (control strings, replies to questions of other programs), which are no keys and are
// dropped. Pure logic: the terminal layer reads, waits and gives up.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/input_port.hpp"

namespace termdemo::console {

// Digits of one number in a cursor report that comes after the answer; a longer one is
// taken for keys.
inline constexpr std::size_t kReportDigits = 10;

struct CursorPosition {
  std::uint8_t column;
  std::uint8_t row;
};

class AnswerScanner {
 public:
  // The bytes in arrival order, in pieces of any size, each piece read at `at`.
  void feed(std::string_view bytes, Instant at = {});
  // From now on the answer may come; one that came before is another program's.
  void question_sent() { asked_ = true; }

  const std::optional<CursorPosition>& answer() const { return answer_; }
  // The answer is in and no control string is half read: reading may stop.
  bool settled() const { return answer_ && state_ != State::kString; }
  // No answer yet, and what came last may still become one: its pieces keep the wait going.
  bool answer_pending() const;

  // The keys, in typing order, once reading has stopped. Of an unfinished sequence only
  // what can still begin a key is kept, and only after the answer: without one it is
  // what arrived of an answer cut short. `times`, if given, gets each key byte's time.
  std::string take_keys(std::vector<Instant>* times = nullptr);

 private:
  enum class State : std::uint8_t { kGround, kEscape, kSs3, kCsi, kCsiBracket, kString };

  void take(char byte);
  void after_escape(char byte);
  void in_csi(char byte);
  void end_csi(char final_byte);
  void end_sequence(bool kept);
  void begin_sequence(char byte);
  void extend_sequence(char byte);
  void keep(char byte, Instant at);

  State state_ = State::kGround;
  Instant at_{};          // of the piece being fed
  std::string sequence_;  // an unfinished escape sequence, from its Escape on
  std::vector<Instant> sequence_times_;
  std::string keys_;
  std::vector<Instant> key_times_;
  std::optional<CursorPosition> answer_;
  bool asked_ = false;
};

}  // namespace termdemo::console

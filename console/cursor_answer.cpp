#include "console/cursor_answer.hpp"

#include <algorithm>
#include <utility>

#include "console/codes.hpp"
#include "console/keyboard.hpp"

namespace termdemo::console {

namespace {

bool is_digit(char c) {
  return is_parameter_digit(static_cast<std::uint8_t>(c));
}

// Between a CSI and its final byte the scanner takes parameter and intermediate bytes in
// any order: what is not the answer or a key is dropped whole either way.
bool is_csi_middle(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return is_parameter_byte(byte) || is_intermediate_byte(byte);
}
bool is_csi_final(char c) {
  return is_final_byte(static_cast<std::uint8_t>(c));
}

// digits ; digits, as the answer has them; however many digits, the numbers stop at 1000.
bool answer_form(std::string_view params, unsigned (&numbers)[2]) {
  std::size_t p = 0;
  for (int k = 0; k < 2; ++k) {
    const std::size_t start = p;
    numbers[k] = 0;
    while (p < params.size() && is_digit(params[p])) {
      numbers[k] = std::min(numbers[k] * 10 + static_cast<unsigned>(params[p] - '0'), 1000u);
      ++p;
    }
    if (p == start) return false;
    if (k == 0 && (p == params.size() || params[p++] != kParameterSeparator)) return false;
  }
  return p == params.size();
}

// What an answer begins with: digits, then perhaps a semicolon and more digits.
bool answer_prefix(std::string_view params) {
  if (params.empty() || !is_digit(params[0])) return false;
  const auto separators = std::count(params.begin(), params.end(), kParameterSeparator);
  return separators <= 1 && std::all_of(params.begin(), params.end(), [](char c) {
           return is_digit(c) || c == kParameterSeparator;
         });
}

bool report_sized(std::string_view params) {
  const std::size_t separator = params.find(static_cast<char>(kParameterSeparator));
  return separator <= kReportDigits && params.size() - separator - 1 <= kReportDigits;
}

std::uint8_t clamp_coordinate(unsigned n) {
  return static_cast<std::uint8_t>(std::min(n, 255u));
}

}  // namespace

void AnswerScanner::feed(std::string_view bytes, Instant at) {
  at_ = at;
  for (const char byte : bytes) take(byte);
}

bool AnswerScanner::answer_pending() const {
  if (answer_) return false;
  if (state_ == State::kEscape) return true;
  if (state_ != State::kCsi) return false;
  const std::string_view params = std::string_view(sequence_).substr(2);
  return params.empty() || answer_prefix(params);
}

void AnswerScanner::begin_sequence(char byte) {
  sequence_.assign(1, byte);
  sequence_times_.assign(1, at_);
}

void AnswerScanner::extend_sequence(char byte) {
  sequence_ += byte;
  sequence_times_.push_back(at_);
}

void AnswerScanner::keep(char byte, Instant at) {
  keys_ += byte;
  key_times_.push_back(at);
}

void AnswerScanner::take(char byte) {
  switch (state_) {
    case State::kGround:
      if (byte == kEscape) {
        begin_sequence(byte);
        state_ = State::kEscape;
      } else {
        keep(byte, at_);
      }
      return;
    case State::kEscape:
      after_escape(byte);
      return;
    case State::kSs3:
    case State::kCsiBracket:
      if (byte == kEscape) {
        end_sequence(false);
        take(byte);
        return;
      }
      extend_sequence(byte);
      end_sequence(is_key_encoding(std::string_view(sequence_).substr(1)));
      return;
    case State::kCsi:
      in_csi(byte);
      return;
    case State::kString:
      // An Escape ends the string as it begins what follows: ST, or a sequence of its own.
      if (byte == kEscape) {
        begin_sequence(byte);
        state_ = State::kEscape;
      } else if (byte == kBell) {
        state_ = State::kGround;
      }
      return;
  }
}

void AnswerScanner::after_escape(char byte) {
  if (byte == kCsiIntroducer) {
    extend_sequence(byte);
    state_ = State::kCsi;
  } else if (byte == kSs3Introducer) {
    extend_sequence(byte);
    state_ = State::kSs3;
  } else if (kStringIntroducers.find(byte) != std::string_view::npos) {
    sequence_.clear();
    sequence_times_.clear();
    state_ = State::kString;
  } else if (byte == kEscape) {
    // The first was the Escape key; the second begins what follows.
    keep(static_cast<char>(kEscape), sequence_times_.front());
    begin_sequence(byte);
  } else {
    // ST alone is the end of a string already dropped; anything else is an Alt key or
    // the two keys the keyboard hands back.
    if (byte != kStringTerminatorFinal) {
      keep(static_cast<char>(kEscape), sequence_times_.front());
      keep(byte, at_);
    }
    sequence_.clear();
    sequence_times_.clear();
    state_ = State::kGround;
  }
}

void AnswerScanner::in_csi(char byte) {
  // ESC [ [ begins a key of its own, not a control sequence.
  if (sequence_.size() == 2 && byte == kCsiIntroducer) {
    extend_sequence(byte);
    state_ = State::kCsiBracket;
  } else if (is_csi_middle(byte)) {
    extend_sequence(byte);
  } else if (is_csi_final(byte)) {
    end_csi(byte);
  } else {
    // Broken off: what came is no key, and the byte that broke it is read afresh.
    end_sequence(false);
    take(byte);
  }
}

void AnswerScanner::end_csi(char final_byte) {
  const std::string_view params = std::string_view(sequence_).substr(2);
  unsigned numbers[2];
  if (final_byte == kCursorReportFinal && answer_form(params, numbers)) {
    // One before the question, or a second one, is no answer to it and no key either.
    if (asked_ && !answer_) {
      answer_ = CursorPosition{clamp_coordinate(numbers[1]), clamp_coordinate(numbers[0])};
    } else if (answer_ && !report_sized(params)) {
      // What the key source would not drop after the answer either: keys, whichever
      // read it came in.
      extend_sequence(final_byte);
      end_sequence(true);
      return;
    }
    end_sequence(false);
    return;
  }
  const bool cut_short = final_byte != kCursorReportFinal && answer_prefix(params);
  extend_sequence(final_byte);
  if (is_key_encoding(std::string_view(sequence_).substr(1))) {
    end_sequence(true);
  } else if (cut_short) {
    // An answer cut short, and a key typed after it.
    end_sequence(false);
    keep(final_byte, at_);
  } else {
    // A reply or a report of the terminal's own.
    end_sequence(false);
  }
}

void AnswerScanner::end_sequence(bool kept) {
  if (kept) {
    keys_ += sequence_;
    key_times_.insert(key_times_.end(), sequence_times_.begin(), sequence_times_.end());
  }
  sequence_.clear();
  sequence_times_.clear();
  state_ = State::kGround;
}

std::string AnswerScanner::take_keys(std::vector<Instant>* times) {
  switch (state_) {
    case State::kEscape:
    case State::kSs3:
      end_sequence(true);
      break;
    case State::kCsi:
    case State::kCsiBracket:
      end_sequence(answer_ && std::all_of(sequence_.begin() + 2, sequence_.end(), [](char c) {
                     return is_digit(c) || c == kParameterSeparator || c == kCsiIntroducer;
                   }));
      break;
    case State::kString:
    case State::kGround:
      end_sequence(false);
      break;
  }
  if (times != nullptr) *times = std::move(key_times_);
  key_times_.clear();
  return std::exchange(keys_, {});
}

}  // namespace termdemo::console

#include "console/cursor_answer.hpp"

#include <algorithm>
#include <utility>

#include "console/codes.hpp"
#include "console/keyboard.hpp"

namespace termdemo::console {

namespace {

constexpr char kBell = '\x07';
// OSC, DCS, SOS, PM and APC: strings that run to a BEL or an Escape (ST is ESC \).
constexpr std::string_view kStringIntroducers = "]PX^_";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// CSI grammar: parameter and intermediate bytes, then one final byte.
bool is_csi_middle(char c) {
  return c >= 0x20 && c <= 0x3f;
}
bool is_csi_final(char c) {
  return c >= 0x40 && c <= 0x7e;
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
    if (k == 0 && (p == params.size() || params[p++] != ';')) return false;
  }
  return p == params.size();
}

// What an answer begins with: digits, then perhaps a semicolon and more digits.
bool answer_prefix(std::string_view params) {
  if (params.empty() || !is_digit(params[0])) return false;
  const auto semicolons = std::count(params.begin(), params.end(), ';');
  return semicolons <= 1 &&
         std::all_of(params.begin(), params.end(), [](char c) { return is_digit(c) || c == ';'; });
}

std::uint8_t clamp_coordinate(unsigned n) {
  return static_cast<std::uint8_t>(std::min(n, 255u));
}

}  // namespace

void AnswerScanner::feed(std::string_view bytes) {
  for (const char byte : bytes) take(byte);
}

void AnswerScanner::take(char byte) {
  switch (state_) {
    case State::kGround:
      if (byte == kEscape) {
        sequence_ = byte;
        state_ = State::kEscape;
      } else {
        keys_ += byte;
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
      sequence_ += byte;
      end_sequence(is_key_encoding(std::string_view(sequence_).substr(1)));
      return;
    case State::kCsi:
      in_csi(byte);
      return;
    case State::kString:
      // An Escape ends the string as it begins what follows: ST, or a sequence of its own.
      if (byte == kEscape) {
        sequence_ = byte;
        state_ = State::kEscape;
      } else if (byte == kBell) {
        state_ = State::kGround;
      }
      return;
  }
}

void AnswerScanner::after_escape(char byte) {
  if (byte == '[') {
    sequence_ += byte;
    state_ = State::kCsi;
  } else if (byte == 'O') {
    sequence_ += byte;
    state_ = State::kSs3;
  } else if (kStringIntroducers.find(byte) != std::string_view::npos) {
    sequence_.clear();
    state_ = State::kString;
  } else if (byte == kEscape) {
    // The first was the Escape key; the second begins what follows.
    keys_ += static_cast<char>(kEscape);
  } else {
    // ST alone is the end of a string already dropped; anything else is an Alt key or
    // the two keys the keyboard hands back.
    if (byte != '\\') {
      keys_ += static_cast<char>(kEscape);
      keys_ += byte;
    }
    sequence_.clear();
    state_ = State::kGround;
  }
}

void AnswerScanner::in_csi(char byte) {
  if (sequence_ == "\x1b[" && byte == '[') {
    sequence_ += byte;
    state_ = State::kCsiBracket;
  } else if (is_csi_middle(byte)) {
    sequence_ += byte;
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
  if (final_byte == 'R' && answer_form(params, numbers)) {
    // One before the question, or a second one, is no answer to it and no key either.
    if (asked_ && !answer_) {
      answer_ = CursorPosition{clamp_coordinate(numbers[1]), clamp_coordinate(numbers[0])};
    }
    end_sequence(false);
    return;
  }
  const bool cut_short = final_byte != 'R' && answer_prefix(params);
  sequence_ += final_byte;
  if (is_key_encoding(std::string_view(sequence_).substr(1))) {
    end_sequence(true);
  } else if (cut_short) {
    // An answer cut short, and a key typed after it.
    end_sequence(false);
    keys_ += final_byte;
  } else {
    // A reply or a report of the terminal's own.
    end_sequence(false);
  }
}

void AnswerScanner::end_sequence(bool keep) {
  if (keep) keys_ += sequence_;
  sequence_.clear();
  state_ = State::kGround;
}

std::string AnswerScanner::take_keys() {
  switch (state_) {
    case State::kEscape:
    case State::kSs3:
      end_sequence(true);
      break;
    case State::kCsi:
    case State::kCsiBracket:
      end_sequence(answer_ && std::all_of(sequence_.begin() + 2, sequence_.end(), [](char c) {
                     return is_digit(c) || c == ';' || c == '[';
                   }));
      break;
    case State::kString:
    case State::kGround:
      end_sequence(false);
      break;
  }
  return std::exchange(keys_, {});
}

}  // namespace termdemo::console

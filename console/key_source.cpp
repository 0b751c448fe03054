#include "console/key_source.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "console/codes.hpp"

namespace termdemo::console {

namespace {

constexpr std::size_t kPiece = 256;
constexpr std::size_t kAnswerLimit = 64 * 1024;

struct Intake {
  Instant seen_until{};
  bool ended = false;
};

// Feeds `scanner` what `port` has. With `wait`, waits while the question is outstanding:
// until the answer is in, or `limit` after the question or after the last piece of an
// answer still arriving; bytes that can be no part of the answer do not prolong it.
void scan_input(InputPort& port, AnswerScanner& scanner, bool wait, Instant limit, Intake& in) {
  const Instant asked = port.now();
  Instant last_piece = asked;
  bool answered = false;
  std::size_t budget = kAnswerLimit;
  char piece[kPiece];
  while (budget > 0 && !scanner.settled()) {
    const std::size_t want = std::min(sizeof piece, budget);
    const long n = port.read(piece, want);
    const Instant at = port.now();
    if (n == 0) {
      in.ended = true;
      return;
    }
    if (n < 0) {
      in.seen_until = at;
      if (!wait) return;
      if (!port.wait(last_piece + limit)) {
        in.seen_until = port.now();
        return;
      }
      continue;
    }
    const auto count = static_cast<std::size_t>(n);
    budget -= count;
    if (count < want) in.seen_until = at;
    scanner.feed(std::string_view(piece, count), at);
    if (scanner.answer()) {
      if (!std::exchange(answered, true)) last_piece = at;
    } else {
      // What looked like the answer's beginning and turned out a key was no piece of it.
      last_piece = scanner.answer_pending() ? at : asked;
    }
  }
}

enum class Report : std::uint8_t { kNone, kWhole, kBegun };

// Whether the bytes from `from` on are a cursor report, ESC [ digits ; digits R, each
// byte within a pause of the one before, as the decoder would take them as one sequence.
Report report_at(const std::string& raw, const std::vector<Instant>& times, std::size_t from,
                 std::size_t& length) {
  constexpr std::string_view kShape = "\x1b[0;0R";  // 0 stands for digits
  std::size_t shape = 0, digits = 0;
  for (std::size_t i = from; i < raw.size(); ++i) {
    if (i > from && times[i] - times[i - 1] > kKeyPause) return Report::kNone;
    const char c = raw[i];
    if (kShape[shape] == '0') {
      if (is_parameter_digit(static_cast<std::uint8_t>(c))) {
        if (++digits > kReportDigits) return Report::kNone;
        continue;
      }
      if (digits == 0) return Report::kNone;
      digits = 0;
      ++shape;
    }
    if (c != kShape[shape]) return Report::kNone;
    if (++shape == kShape.size()) {
      length = i + 1 - from;
      return Report::kWhole;
    }
  }
  return Report::kBegun;
}

}  // namespace

bool KeySource::read_more() {
  char piece[kPiece];
  const long n = port_.read(piece, sizeof piece);
  const Instant at = port_.now();
  if (n <= 0) {
    if (n == 0) ended_ = true;
    if (n < 0) seen_until_ = at;
    return false;
  }
  const auto count = static_cast<std::size_t>(n);
  raw_.append(piece, count);
  times_.insert(times_.end(), count, at);
  if (count < sizeof piece) seen_until_ = at;
  return true;
}

// More bytes: what is there, or what comes by `deadline`. A wait for a key the program
// asked for may last long, so the console's wake-ups are served meanwhile.
bool KeySource::fill(Instant deadline, bool for_key) {
  while (!ended_) {
    if (read_more()) return true;
    if (ended_ || seen_until_ >= deadline) return false;
    port_.before_wait();
    if (!(for_key ? port_.wait_for_key(deadline) : port_.wait(deadline))) {
      seen_until_ = std::max(seen_until_, port_.now());
      return false;
    }
  }
  return false;
}

void KeySource::consume(std::size_t count) {
  pos_ += count;
  if (pos_ == raw_.size()) {
    raw_.clear();
    times_.clear();
    pos_ = 0;
  }
}

// A cursor report at the next byte, while such reports are no keys, goes. Its rest may
// still be coming: that is waited for only as long as the decoder's own pauses would.
bool KeySource::dropped_report() {
  if (static_cast<std::uint8_t>(raw_[pos_]) != kEscape || times_[pos_] >= drop_until_) {
    return false;
  }
  for (;;) {
    std::size_t length = 0;
    switch (report_at(raw_, times_, pos_, length)) {
      case Report::kNone:
        return false;
      case Report::kWhole:
        raw_.erase(pos_, length);
        times_.erase(times_.begin() + static_cast<std::ptrdiff_t>(pos_),
                     times_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
        consume(0);
        return true;
      case Report::kBegun:
        if (!fill(times_.back() + kKeyPause)) return false;
        break;
    }
  }
}

bool KeySource::take(std::uint8_t& byte, Instant came_by) {
  do {
    if (pos_ == raw_.size() || times_[pos_] > came_by) return false;
  } while (dropped_report());
  byte = static_cast<std::uint8_t>(raw_[pos_]);
  now_ = std::max(now_, times_[pos_]);
  consume(1);
  return true;
}

bool KeySource::wait_byte(std::uint8_t& byte) {
  for (;;) {
    if (take(byte, kNoLimit)) return true;
    if (!fill(kNoLimit)) return false;
  }
}

ByteSource::Got KeySource::wait_byte_until(std::uint8_t& byte, Instant deadline) {
  for (;;) {
    if (take(byte, kNoLimit)) return Got::kByte;
    if (!fill(deadline, true)) return ended_ ? Got::kEnd : Got::kNone;
  }
}

ByteSource::Got KeySource::peek() {
  for (;;) {
    if (pos_ < raw_.size()) {
      if (dropped_report()) continue;
      return Got::kByte;
    }
    if (ended_) return Got::kEnd;
    if (!read_more()) return ended_ ? Got::kEnd : Got::kNone;
  }
}

bool KeySource::poll_byte(std::uint8_t& byte) {
  for (;;) {
    Instant came_by = now_;
    if (pos_ == raw_.size()) {
      // Known to have come later than the pause's end: not waiting, so no key of this one.
      if (ended_ || now_ < seen_until_ || !read_more()) return false;
      // Came at the latest now, perhaps within the pause: as the decoder would take it live.
      came_by = std::max(now_, times_.back());
    }
    if (take(byte, came_by)) return true;
    // A dropped report took all there was; what came after it may still be in time.
    if (pos_ != raw_.size()) return false;
  }
}

void KeySource::pause() {
  now_ += kKeyPause;
  // Keys typed while the program was busy have their answer already.
  if (now_ <= port_.now()) return;
  port_.before_wait();
  port_.sleep_until(now_);
}

void KeySource::read_before_question() {
  Intake in;
  scan_input(port_, scanner_, false, {}, in);
  ended_ = in.ended;
}

std::optional<CursorPosition> KeySource::await_answer(Instant limit) {
  scanner_.question_sent();
  Intake in;
  if (!ended_) scan_input(port_, scanner_, true, limit, in);
  ended_ = ended_ || in.ended;
  seen_until_ = in.seen_until;
  std::vector<Instant> times;
  raw_ += scanner_.take_keys(&times);
  times_.insert(times_.end(), times.begin(), times.end());
  drop_until_ = port_.now() + limit;
  return scanner_.answer();
}

Instant deadline_after(Instant now, std::chrono::milliseconds timeout) {
  if (timeout <= std::chrono::milliseconds::zero()) return now;
  // Compared in milliseconds: the largest timeout in nanoseconds would overflow.
  if (timeout >= std::chrono::floor<std::chrono::milliseconds>(kNoLimit - now)) return kNoLimit;
  return now + timeout;
}

std::optional<CursorPosition> await_answer(InputPort& port, Instant limit) {
  AnswerScanner scanner;
  scanner.question_sent();
  Intake in;
  scan_input(port, scanner, true, limit, in);
  return scanner.answer();
}

}  // namespace termdemo::console

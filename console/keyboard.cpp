/*
 * Turns raw input bytes into the one-byte codes a program reads, where a special key is a 0
 * followed by its code. Keyboard takes a first byte from its source; an Escape starts a
 * KeyDecoder, which is fed byte by byte against a table built at compile time until a row is
 * complete, nothing fits or the source has no byte in time. The resulting codes go through
 * KeyQueue, which later calls empty before they read the source again. Two compile-time checks on
 * the table carry the decoder's correctness, so new rows must satisfy both.
 */
#include "console/keyboard.hpp"

#include <string_view>

#include "console/codes.hpp"

namespace termdemo::console {
namespace {

// What a completed row gives. The drop-next form completes before the sequence's last byte: ESC [
// 5 ~ is recognised at the 5, giving 0 and 73, and the ~ still has to be taken off the input.
enum class Ending : std::uint8_t {
  kTwoCodes,          // 0, then the code
  kTwoCodesDropNext,  // 0, then the code; the byte after the last one is dropped
  kSingle,            // the code alone
};

struct Encoding {
  std::string_view bytes;  // after the Escape
  std::uint8_t code = 0;
  Ending ending = Ending::kTwoCodes;
};

// Matching is byte for byte, so a key that terminals encode in several ways has one row for each,
// with the same code.
constexpr Encoding kSequences[] = {
    {"[A", 72, Ending::kTwoCodes},           {"OA", 72, Ending::kTwoCodes},
    {"[B", 80, Ending::kTwoCodes},           {"OB", 80, Ending::kTwoCodes},
    {"[C", 77, Ending::kTwoCodes},           {"OC", 77, Ending::kTwoCodes},
    {"[D", 75, Ending::kTwoCodes},           {"OD", 75, Ending::kTwoCodes},
    {"[H", 71, Ending::kTwoCodes},           {"[1~", 71, Ending::kTwoCodes},
    {"[K", 79, Ending::kTwoCodes},           {"[4", 79, Ending::kTwoCodesDropNext},
    {"[5", 73, Ending::kTwoCodesDropNext},   {"[6", 81, Ending::kTwoCodesDropNext},
    {"[2~", 82, Ending::kTwoCodes},          {"[3~", 83, Ending::kTwoCodes},
    {"[[A", 59, Ending::kTwoCodes},          {"OP", 59, Ending::kTwoCodes},
    {"[[B", 60, Ending::kTwoCodes},          {"OQ", 60, Ending::kTwoCodes},
    {"[[C", 61, Ending::kTwoCodes},          {"OR", 61, Ending::kTwoCodes},
    {"[[D", 62, Ending::kTwoCodes},          {"OS", 62, Ending::kTwoCodes},
    {"[[E", 63, Ending::kTwoCodes},          {"[15~", 63, Ending::kTwoCodes},
    {"[17", 64, Ending::kTwoCodesDropNext},  {"[18", 65, Ending::kTwoCodesDropNext},
    {"[19", 66, Ending::kTwoCodesDropNext},  {"[20", 67, Ending::kTwoCodesDropNext},
    {"[21", 68, Ending::kTwoCodesDropNext},  {"[23", 133, Ending::kTwoCodesDropNext},
    {"[24", 134, Ending::kTwoCodesDropNext}, {"[25", 86, Ending::kTwoCodesDropNext},
    {"[26", 87, Ending::kTwoCodesDropNext},  {"[28", 88, Ending::kTwoCodesDropNext},
    {"[29", 89, Ending::kTwoCodesDropNext},  {"[31", 90, Ending::kTwoCodesDropNext},
    {"[32", 91, Ending::kTwoCodesDropNext},  {"[33", 92, Ending::kTwoCodesDropNext},
    {"[34", 93, Ending::kTwoCodesDropNext},  {"[G", '5', Ending::kSingle},
};

// Alt codes follow the keyboard rows, each row numbered from its first code.
struct AltRow {
  std::string_view keys;
  std::uint8_t first_code;
};

constexpr AltRow kAltRows[] = {
    {"qwertyuiop", 16},
    {"asdfghjkl", 30},
    {"zxcvbnm", 44},
    {"1234567890-=", 120},
};

// The number of Alt keys, needed as a constant because it sizes the array below.
constexpr std::size_t alt_count() {
  std::size_t n = 0;
  for (const AltRow& row : kAltRows) n += row.keys.size();
  return n;
}

// One table for both kinds of key: each Alt key becomes a row of a single byte. Alt+e is at index
// 2 of the first row, so its code is 16 + 2 = 18.
constexpr auto kEncodings = [] {
  std::array<Encoding, std::size(kSequences) + alt_count()> all{};
  std::size_t n = 0;
  for (const Encoding& e : kSequences) all[n++] = e;
  for (const AltRow& row : kAltRows) {
    for (std::size_t i = 0; i < row.keys.size(); ++i) {
      all[n++] = {row.keys.substr(i, 1), static_cast<std::uint8_t>(row.first_code + i),
                  Ending::kTwoCodes};
    }
  }
  return all;
}();

// Strictly shorter, so that a row compared with itself does not count.
constexpr bool is_proper_prefix(std::string_view a, std::string_view b) {
  return a.size() < b.size() && b.substr(0, a.size()) == a;
}

// Decoding stops at the first complete row, so a row that began another would hide it.
constexpr bool no_row_begins_another() {
  for (const Encoding& a : kEncodings) {
    for (const Encoding& b : kEncodings) {
      if (is_proper_prefix(a.bytes, b.bytes)) return false;
    }
  }
  return true;
}
static_assert(no_row_begins_another());

// KeyDecoder::feed stores a byte without a bounds check and relies on this: it only goes on while
// some row is longer than what it holds.
constexpr bool all_rows_fit() {
  for (const Encoding& e : kEncodings) {
    if (e.bytes.size() > KeyDecoder::kMaxLength) return false;
  }
  return true;
}
static_assert(all_rows_fit());

// What happens to a byte that fits no row, by the bytes before it; elsewhere it is
// simply dropped.
enum class Fallback : std::uint8_t { kHandBack, kDropNext };

struct Mismatch {
  std::string_view before;  // after the Escape
  Fallback fallback;
};

// ESC [ x hands back all three bytes as keys. ESC [ 1 ; gives no code and takes the byte after the
// semicolon as well. After other beginnings, such as ESC O, the byte that does not fit ends the
// sequence without any code.
constexpr Mismatch kMismatches[] = {
    {"", Fallback::kHandBack},   {"[", Fallback::kHandBack},  {"[1", Fallback::kDropNext},
    {"[2", Fallback::kDropNext}, {"[3", Fallback::kDropNext},
};

// Compared as unsigned bytes, since char may be signed and a byte above 127 would then never equal
// its own value.
bool same_bytes(std::string_view text, std::span<const std::uint8_t> bytes) {
  if (text.size() != bytes.size()) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (static_cast<std::uint8_t>(text[i]) != bytes[i]) return false;
  }
  return true;
}

struct Match {
  const Encoding* row = nullptr;  // the row these bytes complete
  bool unfinished = false;        // some row goes on past these bytes
};

// At most one of the two results is set, because no row begins another; neither means that no row
// fits.
Match match(std::span<const std::uint8_t> bytes) {
  Match m;
  for (const Encoding& e : kEncodings) {
    if (e.bytes.size() < bytes.size()) continue;
    if (!same_bytes(e.bytes.substr(0, bytes.size()), bytes)) continue;
    if (e.bytes.size() == bytes.size()) {
      m.row = &e;
    } else {
      m.unfinished = true;
    }
  }
  return m;
}

KeyDecoder::Outcome recognised(const Encoding& row) {
  KeyDecoder::Outcome out;
  if (row.ending == Ending::kSingle) {
    out.chars = {row.code};
    out.count = 1;
  } else {
    out.chars = {kSpecialKeyPrefix, row.code};
    out.count = 2;
    out.drop_next = row.ending == Ending::kTwoCodesDropNext;
  }
  return out;
}

// `before` excludes the Escape and the byte that did not fit. An Escape followed by a line feed
// gives the line feed alone, ahead of the table, whose empty row would hand back both.
KeyDecoder::Outcome unrecognised(std::span<const std::uint8_t> before, std::uint8_t byte) {
  KeyDecoder::Outcome out;
  if (before.empty() && byte == kLineFeed) {
    out.chars = {kLineFeed};
    out.count = 1;
    return out;
  }
  for (const Mismatch& m : kMismatches) {
    if (!same_bytes(m.before, before)) continue;
    if (m.fallback == Fallback::kDropNext) {
      out.drop_next = true;
    } else {
      out.chars[out.count++] = kEscape;
      for (std::uint8_t b : before) out.chars[out.count++] = b;
      // Unchanged, 127 included: only a 127 read from raw input is the erase key.
      out.chars[out.count++] = byte;
    }
    break;
  }
  return out;
}

}  // namespace

// Asks about a whole sequence, unlike the decoder, which stops early: for drop-next rows the last
// byte must be there and be a tilde. So "[5~" is a key encoding, while "[5" and "[5x" are not.
bool is_key_encoding(std::string_view after_escape) {
  for (const Encoding& e : kEncodings) {
    if (e.ending != Ending::kTwoCodesDropNext) {
      if (after_escape == e.bytes) return true;
    } else if (after_escape.size() == e.bytes.size() + 1 && after_escape.starts_with(e.bytes) &&
               after_escape.back() == '~') {
      return true;
    }
  }
  return false;
}

// A ring: the free slot lies size_ places after the head, wrapping at the end. When it is full the
// new code is discarded and the older ones stay.
void KeyQueue::push(std::uint8_t c) {
  if (size_ == kCapacity) return;
  chars_[(head_ + size_) % kCapacity] = c;
  ++size_;
}

std::optional<std::uint8_t> KeyQueue::pop() {
  if (size_ == 0) return std::nullopt;
  const std::uint8_t c = chars_[head_];
  head_ = (head_ + 1) % kCapacity;
  --size_;
  return c;
}

// Returns true once the outcome is settled; bytes fed after that are ignored. length_ grows only
// while a row can still be completed, so on a mismatch it counts just the bytes before the
// offending one.
bool KeyDecoder::feed(std::uint8_t byte) {
  if (finished_) return true;
  bytes_[length_] = byte;
  const std::span<const std::uint8_t> so_far(bytes_.data(), length_ + 1);
  const Match m = match(so_far);
  if (m.row != nullptr) {
    outcome_ = recognised(*m.row);
    finished_ = true;
  } else if (m.unfinished) {
    ++length_;
  } else {
    outcome_ = unrecognised(so_far.first(length_), byte);
    finished_ = true;
  }
  return finished_;
}

// May be asked before the decoder has finished, when no further byte came in time. A sequence
// broken off after its first byte gives no codes at all.
KeyDecoder::Outcome KeyDecoder::outcome() const {
  if (finished_) return outcome_;
  Outcome stopped;
  // Nothing after the Escape: the Escape key itself.
  if (length_ == 0) {
    stopped.chars = {kEscape};
    stopped.count = 1;
  }
  return stopped;
}

std::optional<std::uint8_t> Keyboard::next_key() {
  if (const auto queued = queue_.pop()) return queued;
  if (ended_) return std::nullopt;
  std::uint8_t byte = 0;
  if (!source_.wait_byte(byte)) {
    ended_ = true;
    return std::nullopt;
  }
  return decoded(byte);
}

// The deadline covers only the wait for the first byte; the pauses of an escape sequence may run
// past it. A timeout leaves ended_ unset, so a later call can still get a key, though both cases
// return nothing.
std::optional<std::uint8_t> Keyboard::next_key_by(Instant deadline) {
  if (const auto queued = queue_.pop()) return queued;
  if (ended_) return std::nullopt;
  std::uint8_t byte = 0;
  switch (source_.wait_byte_until(byte, deadline)) {
    case ByteSource::Got::kByte:
      return decoded(byte);
    case ByteSource::Got::kEnd:
      ended_ = true;
      break;
    case ByteSource::Got::kNone:
      break;
  }
  return std::nullopt;
}

// The end of input counts as waiting, since next_key then returns at once instead of blocking.
bool Keyboard::key_waiting() {
  if (!queue_.empty() || ended_) return true;
  switch (source_.peek()) {
    case ByteSource::Got::kByte:
      return true;
    case ByteSource::Got::kEnd:
      ended_ = true;
      return true;
    case ByteSource::Got::kNone:
      break;
  }
  return false;
}

std::uint8_t Keyboard::decoded(std::uint8_t byte) {
  if (byte == kDelete) return kBackspace;
  if (byte != kEscape) return byte;
  decode_escape();
  // The queue was empty before decoding, so this is the sequence's own first code; the rest stay
  // for the next calls. A sequence that gave no codes returns 0 with nothing behind it.
  return queue_.pop().value_or(0);
}

void Keyboard::decode_escape() {
  KeyDecoder decoder;
  std::uint8_t byte = 0;
  // The pause comes before each poll, as it sets how late the next byte may arrive and still
  // belong to this sequence.
  source_.pause();
  while (!decoder.finished() && source_.poll_byte(byte)) {
    if (!decoder.feed(byte)) source_.pause();
  }
  const KeyDecoder::Outcome out = decoder.outcome();
  for (std::uint8_t c : out.queued()) queue_.push(c);
  if (out.drop_next) {
    source_.pause();
    // The result is ignored: if no byte came within the pause, there is nothing to drop.
    source_.poll_byte(byte);
  }
}

}  // namespace termdemo::console

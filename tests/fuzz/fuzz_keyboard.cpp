// Fuzzes the key decoder and the key queue with arbitrary bytes arriving with arbitrary
// gaps, on a virtual clock. Checks:
//  - the keys, and after each key the bytes taken and the pauses made, equal those of a
//    reference reader written here from the reading rules (the encoding table, the
//    fallbacks, the 10 ms pauses), so no byte is lost, invented or reordered;
//  - a key never takes more than a bounded number of bytes and pauses, and end of input
//    is final without touching the source again;
//  - the decoder finishes within its longest encoding and then stays finished;
//  - the queue behaves as a 19-character first-in first-out queue that drops when full;
//  - the keyboard's byte source, which stamps each read with its time and answers pauses
//    from the stamps, gives the same keys from the same timeline behind an input port,
//    fresh and after start-up's wait and the second after it; within that second too
//    where no cursor report can be among the bytes, so the drop's waiting changes nothing;
//  - reads that give up at a deadline and looks that never wait, mixed in with the plain
//    reads, give the same keys: none seen twice, none lost; a look that finds a key
//    makes a read with a deadline of now give it, or the end.
// Input: bytes as typed; 0xFF n is a gap of n ms before the next byte (0xFF 0xFF is the
// byte 0xFF itself). For the queue alone, each input byte with bit 7 set pushes its low
// bits, any other pops.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.hpp"
#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "support/timeline_source.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "fuzz_keyboard: %s (key %zu)\n", what, at);
  std::abort();
}

void check(bool ok, const char* what, std::size_t at = 0) {
  if (!ok) fail(what, at);
}

using testsupport::Arrival;
using testsupport::TimelineSource;

constexpr std::uint8_t kGap = 0xFF;

std::vector<Arrival> timeline_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Arrival> out;
  int now = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == kGap && i + 1 < size) {
      ++i;
      if (data[i] != kGap) {
        now += data[i];
        continue;
      }
    }
    out.push_back({data[i], now});
  }
  return out;
}

// The reading rules, written out again as plainly as possible.
enum class Kind { kTwo, kTwoThenDrop, kAlone };

struct Row {
  std::string_view after_escape;
  int code;
  Kind kind;
};

constexpr Row kTable[] = {
    {"[A", 72, Kind::kTwo},           {"OA", 72, Kind::kTwo},
    {"[B", 80, Kind::kTwo},           {"OB", 80, Kind::kTwo},
    {"[C", 77, Kind::kTwo},           {"OC", 77, Kind::kTwo},
    {"[D", 75, Kind::kTwo},           {"OD", 75, Kind::kTwo},
    {"[H", 71, Kind::kTwo},           {"[1~", 71, Kind::kTwo},
    {"[K", 79, Kind::kTwo},           {"[4", 79, Kind::kTwoThenDrop},
    {"[5", 73, Kind::kTwoThenDrop},   {"[6", 81, Kind::kTwoThenDrop},
    {"[2~", 82, Kind::kTwo},          {"[3~", 83, Kind::kTwo},
    {"[[A", 59, Kind::kTwo},          {"OP", 59, Kind::kTwo},
    {"[[B", 60, Kind::kTwo},          {"OQ", 60, Kind::kTwo},
    {"[[C", 61, Kind::kTwo},          {"OR", 61, Kind::kTwo},
    {"[[D", 62, Kind::kTwo},          {"OS", 62, Kind::kTwo},
    {"[[E", 63, Kind::kTwo},          {"[15~", 63, Kind::kTwo},
    {"[17", 64, Kind::kTwoThenDrop},  {"[18", 65, Kind::kTwoThenDrop},
    {"[19", 66, Kind::kTwoThenDrop},  {"[20", 67, Kind::kTwoThenDrop},
    {"[21", 68, Kind::kTwoThenDrop},  {"[23", 133, Kind::kTwoThenDrop},
    {"[24", 134, Kind::kTwoThenDrop}, {"[25", 86, Kind::kTwoThenDrop},
    {"[26", 87, Kind::kTwoThenDrop},  {"[28", 88, Kind::kTwoThenDrop},
    {"[29", 89, Kind::kTwoThenDrop},  {"[31", 90, Kind::kTwoThenDrop},
    {"[32", 91, Kind::kTwoThenDrop},  {"[33", 92, Kind::kTwoThenDrop},
    {"[34", 93, Kind::kTwoThenDrop},  {"[G", '5', Kind::kAlone},
};

constexpr std::string_view kAltKeys = "qwertyuiopasdfghjklzxcvbnm1234567890-=";

int alt_code(char key) {
  const std::size_t i = kAltKeys.find(key);
  if (i < 10) return 16 + static_cast<int>(i);
  if (i < 19) return 30 + static_cast<int>(i - 10);
  if (i < 26) return 44 + static_cast<int>(i - 19);
  return 120 + static_cast<int>(i - 26);
}

struct Lookup {
  const Row* complete = nullptr;
  bool goes_on = false;
  int alt = -1;
};

Lookup look_up(const std::string& seq) {
  Lookup l;
  if (seq.size() == 1 && kAltKeys.find(seq[0]) != std::string_view::npos) l.alt = alt_code(seq[0]);
  for (const Row& row : kTable) {
    if (row.after_escape == seq) l.complete = &row;
    if (row.after_escape.size() > seq.size() && row.after_escape.starts_with(seq)) l.goes_on = true;
  }
  return l;
}

class ReferenceReader {
 public:
  explicit ReferenceReader(const std::vector<Arrival>& timeline) : timeline_(timeline) {}

  std::optional<std::uint8_t> read() {
    if (!queue_.empty()) return pop();
    if (ended_) return std::nullopt;
    if (next == timeline_.size()) {
      ended_ = true;
      return std::nullopt;
    }
    now_ = std::max(now_, timeline_[next].at_ms);
    const std::uint8_t b = timeline_[next++].byte;
    if (b == 127) return 8;
    if (b != 27) return b;
    after_escape();
    if (queue_.empty()) return 0;
    return pop();
  }

  std::size_t next = 0;
  int pauses = 0;

 private:
  std::uint8_t pop() {
    const std::uint8_t c = queue_.front();
    queue_.pop_front();
    return c;
  }
  void pause() {
    ++pauses;
    now_ += 10;
  }
  bool waiting() const { return next < timeline_.size() && timeline_[next].at_ms <= now_; }

  void after_escape() {
    pause();
    std::string seq;
    while (waiting()) {
      const std::uint8_t b = timeline_[next++].byte;
      seq.push_back(static_cast<char>(b));
      const Lookup l = look_up(seq);
      if (l.alt >= 0) {
        queue_ = {0, static_cast<std::uint8_t>(l.alt)};
        return;
      }
      if (l.complete != nullptr) {
        if (l.complete->kind == Kind::kAlone) {
          queue_ = {static_cast<std::uint8_t>(l.complete->code)};
          return;
        }
        queue_ = {0, static_cast<std::uint8_t>(l.complete->code)};
        if (l.complete->kind == Kind::kTwoThenDrop) drop_next();
        return;
      }
      if (l.goes_on) {
        pause();
        continue;
      }
      const std::string before = seq.substr(0, seq.size() - 1);
      if (before.empty()) {
        if (b == 10) {
          queue_ = {10};
        } else {
          queue_ = {27, b};
        }
      } else if (before == "[") {
        queue_ = {27, '[', b};
      } else if (before == "[1" || before == "[2" || before == "[3") {
        drop_next();
      }
      return;
    }
    if (seq.empty()) queue_ = {27};
  }

  void drop_next() {
    pause();
    if (waiting()) ++next;
  }

  const std::vector<Arrival>& timeline_;
  std::deque<std::uint8_t> queue_;
  int now_ = 0;
  bool ended_ = false;
};

void check_keyboard(const std::vector<Arrival>& timeline) {
  TimelineSource source(timeline);
  con::Keyboard keyboard(source);
  ReferenceReader reference(timeline);
  // Every key takes at least one byte or empties the queue, which holds at most three.
  const std::size_t max_keys = 3 * timeline.size() + 1;
  for (std::size_t k = 0;; ++k) {
    check(k <= max_keys, "more keys than the bytes can give", k);
    const int calls_before = source.calls;
    const std::size_t taken_before = source.taken();
    const auto got = keyboard.next_key();
    const auto want = reference.read();
    check(got == want, "key differs from the reading rules", k);
    check(source.taken() == reference.next, "bytes taken differ from the reading rules", k);
    check(source.pauses == reference.pauses, "pauses differ from the reading rules", k);
    // An Escape, four bytes of encoding, a dropped byte; a pause after each but the last.
    check(source.taken() - taken_before <= 1 + con::KeyDecoder::kMaxLength + 1, "too many bytes",
          k);
    check(source.calls - calls_before <= 1 + 2 * (int{con::KeyDecoder::kMaxLength} + 2),
          "too many source calls for one key", k);
    if (!got) {
      check(keyboard.at_end(), "no key but not at the end", k);
      const int calls = source.calls;
      check(!keyboard.next_key() && keyboard.read_key() == 0, "end of input not final", k);
      check(source.calls == calls, "the source is read after its end", k);
      check(source.taken() == timeline.size(), "bytes left unread at the end", k);
      return;
    }
  }
}

// The decoder alone: it finishes within its longest encoding and stays as it finished.
void check_decoder(const std::vector<Arrival>& timeline) {
  std::size_t i = 0;
  while (i < timeline.size()) {
    con::KeyDecoder decoder;
    std::size_t fed = 0;
    while (i < timeline.size() && !decoder.finished()) {
      const bool finished = decoder.feed(timeline[i++].byte);
      ++fed;
      check(finished == decoder.finished(), "feed and finished disagree");
      check(decoder.outcome().count <= 3, "outcome of more than three characters");
    }
    check(decoder.finished() || i == timeline.size(), "decoder not finished");
    check(fed <= con::KeyDecoder::kMaxLength, "decoder needs more than its longest encoding");
    if (!decoder.finished()) return;
    const auto before = decoder.outcome();
    check(decoder.feed(0x5B) && decoder.feed(0x7E), "finished decoder takes more");
    const auto after = decoder.outcome();
    check(before.count == after.count && before.chars == after.chars &&
              before.drop_next == after.drop_next,
          "finished decoder's outcome changed");
  }
}

std::vector<std::optional<std::uint8_t>> reference_keys(const std::vector<Arrival>& timeline) {
  ReferenceReader reference(timeline);
  std::vector<std::optional<std::uint8_t>> keys;
  do {
    keys.push_back(reference.read());
  } while (keys.back());
  return keys;
}

// The timeline behind a port, `after_start_up` ms later and read after start-up's wait on
// a terminal that never answers, which ends at 1000 ms and drops late answers until 2000.
void check_key_source(const std::vector<Arrival>& timeline,
                      const std::vector<std::optional<std::uint8_t>>& want, int after_start_up) {
  std::vector<Arrival> shifted = timeline;
  for (Arrival& a : shifted) a.at_ms += after_start_up;
  testsupport::TimelinePort port(shifted);
  con::KeySource source(port);
  if (after_start_up > 0) {
    source.read_before_question();
    check(!source.await_answer(), "an answer from a silent terminal");
  }
  con::Keyboard keyboard(source);
  for (std::size_t k = 0; k < want.size(); ++k) {
    check(keyboard.next_key() == want[k], "the byte source's key differs", k);
  }
}

// Each step by the key's number: a plain read, a read by a deadline 0 to 24 ms on, or a
// look; after a read that gave up or a look that found nothing, a plain read.
void check_mixed_reads(const std::vector<Arrival>& timeline,
                       const std::vector<std::optional<std::uint8_t>>& want) {
  testsupport::TimelinePort port(timeline);
  con::KeySource source(port);
  con::Keyboard keyboard(source);
  std::size_t k = 0;
  bool plain_next = false;
  for (std::size_t step = 0; k < want.size(); ++step) {
    check(step <= 3 * want.size() + 3, "mixed reads make no progress", k);
    std::optional<std::uint8_t> got;
    const std::size_t kind = plain_next ? 0 : (k + step) % 3;
    plain_next = false;
    if (kind == 0) {
      got = keyboard.next_key();
    } else if (kind == 1) {
      got = keyboard.next_key_by(port.now() + std::chrono::milliseconds((step * 7) % 25));
      if (!got && !keyboard.at_end()) {
        plain_next = true;
        continue;
      }
    } else {
      if (!keyboard.key_waiting()) {
        plain_next = true;
        continue;
      }
      got = keyboard.next_key_by(port.now());
      check(got || keyboard.at_end(), "a look found a key that a read of now did not get", k);
    }
    check(got == want[k], "a mixed read's key differs", k);
    ++k;
  }
}

// The queue against a plain deque.
void check_queue(const std::uint8_t* data, std::size_t size) {
  con::KeyQueue queue;
  std::deque<std::uint8_t> model;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] & 0x80) {
      const auto c = static_cast<std::uint8_t>(data[i] & 0x7F);
      queue.push(c);
      if (model.size() < con::KeyQueue::kCapacity) model.push_back(c);
    } else {
      std::optional<std::uint8_t> want;
      if (!model.empty()) {
        want = model.front();
        model.pop_front();
      }
      check(queue.pop() == want, "queue order");
    }
    check(queue.size() == model.size() && queue.empty() == model.empty(), "queue size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Arrival> timeline = timeline_of(data, size);
  check_keyboard(timeline);
  const auto keys = reference_keys(timeline);
  check_key_source(timeline, keys, 0);
  check_key_source(timeline, keys, 2000);
  const bool no_report = std::none_of(timeline.begin(), timeline.end(),
                                      [](const Arrival& a) { return a.byte == 'R'; });
  if (no_report) check_key_source(timeline, keys, 1500);
  check_mixed_reads(timeline, keys);
  check_decoder(timeline);
  check_queue(data, size);
  return 0;
}

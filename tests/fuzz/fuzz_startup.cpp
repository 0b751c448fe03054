// Fuzzes start-up's wait for the cursor answer and the keyboard after it, on a virtual
// clock: keys with gaps, cursor reports among them (the answer, one waiting before the
// question, late and repeated ones, in pieces of any gaps, numbers of up to 12 digits),
// through the answer scanner, the keyboard's byte source and the key decoder. A model
// written here from the start-up rules says when the wait ends, what the answer is, and
// which bytes are the keys. Checks:
//  - the wait ends exactly when the rules say (with the answer, or a second after the
//    question or after the last piece of an answer still arriving), and the answer is the
//    first complete report after the question, or none;
//  - the keys are those the decoder gives for the same key bytes typed after start-up
//    (with the bytes of reports the rules leave as bytes: after the one-second window,
//    cut off by the wait's end, or too slow or too long to be one), in the same order: no
//    report byte is a key, no key lost;
//  - no key comes later than the same key typed after start-up or the wait's end, and no
//    pause sleeps that the reading rules do not take.
// A report that arrives while the decoder is still busy with keys before it is read, and
// timed, only when the decoder gets to it, so whether it still counts as one sequence may
// go either way: either outcome passes for it, and that input's key times are not checked.
// Input: a flag byte (bit 0: a whole report waits before the question), its report if
// set, then operations: gaps of 1, 10 or 100 ms steps; an ordinary key; Escape alone;
// a key of the decoder's table; Escape and one byte; a report with its pieces and gaps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.hpp"
#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "fuzz_report.hpp"
#include "support/escaped.hpp"
#include "support/timeline_source.hpp"

namespace {

using testsupport::Arrival;

constexpr int kWaitMs = 1000;  // for the answer, and the window after it
constexpr int kPauseMs = 10;
constexpr std::size_t kReportDigits = 10;
constexpr long kReadSize = 256;  // bytes a read takes at most

[[noreturn]] void fail(const std::string& what) {
  fuzz::fail("fuzz_startup", what);
}

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
  bool done() const { return at_ == end_; }
  std::uint8_t byte() { return at_ == end_ ? 0 : *at_++; }

 private:
  const std::uint8_t* at_;
  const std::uint8_t* end_;
};

// What a keyboard sends for each key of the table, after the Escape.
constexpr std::string_view kTableKeys[] = {
    "[A",   "OA",   "[B",   "OB",   "[C",   "OC",   "[D",   "OD",   "[H",   "[1~",  "[K",
    "[4~",  "[5~",  "[6~",  "[2~",  "[3~",  "[[A",  "OP",   "[[B",  "OQ",   "[[C",  "OR",
    "[[D",  "OS",   "[[E",  "[15~", "[17~", "[18~", "[19~", "[20~", "[21~", "[23~", "[24~",
    "[25~", "[26~", "[28~", "[29~", "[31~", "[32~", "[33~", "[34~", "[G"};

// After Escape these begin a terminal's message, not a key: during the wait such bytes
// would be dropped as the rules say, so typed keys never send them there.
bool begins_message(std::uint8_t b) {
  return b == 27 ||
         std::string_view("[O]PX^_\\").find(static_cast<char>(b)) != std::string_view::npos;
}

struct Report {
  std::size_t first = 0, length = 0;  // in the timeline
  std::size_t most_digits = 0;
  int row = 0, column = 0;  // as the answer gives them: at most 255
};

struct Scenario {
  std::vector<Arrival> timeline;
  std::vector<int> report_of;  // per byte: its report, or -1 for a key's byte
  std::vector<Report> reports;
};

int saturated(std::string_view digits) {
  int n = 0;
  for (const char d : digits) n = std::min(n * 10 + (d - '0'), 1000);
  return std::min(n, 255);
}

class Builder {
 public:
  explicit Builder(Reader& in) : in_(in) {}

  void key(std::string_view bytes) {
    for (const char c : bytes) push(static_cast<std::uint8_t>(c), -1);
    lone_escape_ = false;
  }
  void lone_escape() {
    push(27, -1);
    lone_escape_ = true;
  }
  void ordinary(std::uint8_t b) {
    if (b == 27 || (lone_escape_ && begins_message(b))) b = 'x';
    push(b, -1);
    lone_escape_ = false;
  }
  void gap(int ms) { now_ += ms; }

  // ESC [ row ; column R, its digits from the input, cut into pieces with gaps between.
  void report(std::uint8_t how) {
    const std::uint8_t counts = in_.byte();
    std::string numbers[2];
    numbers[0].resize(1 + (counts & 0x0F) % 12);
    numbers[1].resize(1 + (counts >> 4) % 12);
    for (std::string& n : numbers) {
      for (char& d : n) d = static_cast<char>('0' + in_.byte() % 10);
    }
    const std::string bytes = "\x1b[" + numbers[0] + ";" + numbers[1] + "R";
    std::vector<int> gap_before(bytes.size(), 0);
    for (int cut = 0; cut < (how & 3); ++cut) {
      const std::size_t at = 1 + in_.byte() % (bytes.size() - 1);
      gap_before[at] += in_.byte() * ((how & 4) != 0 ? 10 : 1);
    }
    Report r;
    r.first = s_.timeline.size();
    r.length = bytes.size();
    r.most_digits = std::max(numbers[0].size(), numbers[1].size());
    r.row = saturated(numbers[0]);
    r.column = saturated(numbers[1]);
    const int index = static_cast<int>(s_.reports.size());
    s_.reports.push_back(r);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      now_ += gap_before[i];
      push(static_cast<std::uint8_t>(bytes[i]), index);
    }
    // A report is no Escape of a key: what follows it stands on its own.
    lone_escape_ = false;
  }

  Scenario take() { return std::move(s_); }

 private:
  void push(std::uint8_t b, int report) {
    s_.timeline.push_back({b, now_});
    s_.report_of.push_back(report);
  }

  Reader& in_;
  Scenario s_;
  int now_ = 0;
  bool lone_escape_ = false;
};

Scenario scenario_from(Reader& in) {
  Builder b(in);
  // What waits before the question comes at 0; everything else after it.
  if ((in.byte() & 1) != 0) b.report(0);
  b.gap(1);
  while (!in.done()) {
    const std::uint8_t op = in.byte();
    const std::uint8_t arg = op & 0x1F;
    switch (op >> 5) {
      case 0:
        b.gap(arg);
        break;
      case 1:
        b.gap(arg * 10);
        break;
      case 2:
        b.gap(arg * 100);
        break;
      case 3:
        b.ordinary(in.byte());
        break;
      case 4:
        b.lone_escape();
        break;
      case 5:
        b.key("\x1b" + std::string(kTableKeys[in.byte() % std::size(kTableKeys)]));
        break;
      case 6: {
        std::uint8_t next = in.byte();
        if (begins_message(next)) next = 'q';
        b.key(std::string("\x1b") + static_cast<char>(next));
        break;
      }
      default:
        b.report(arg);
        break;
    }
  }
  return b.take();
}

// The wait as the rules tell it.
struct Wait {
  int ends_ms = 0;
  int answer = -1;            // the report that is the answer
  std::vector<bool> in_wait;  // per byte: read by the wait, never a key unless a key's
};

// Whether `tail`, from its Escape on, may still become ESC [ digits ; digits R.
bool may_become_answer(std::string_view tail) {
  if (tail.empty() || tail[0] != '\x1b') return false;
  if (tail.size() == 1) return true;
  if (tail[1] != '[') return false;
  std::size_t i = 2, separators = 0;
  if (i < tail.size() && !(tail[i] >= '0' && tail[i] <= '9')) return false;
  for (; i < tail.size(); ++i) {
    if (tail[i] == ';' && tail[i - 1] != ';' && ++separators == 1) continue;
    if (!(tail[i] >= '0' && tail[i] <= '9')) return false;
  }
  return true;
}

Wait wait_of(const Scenario& s) {
  Wait w;
  w.in_wait.assign(s.timeline.size(), false);
  std::size_t i = 0;
  // Before the question: a report there is another program's.
  while (i < s.timeline.size() && s.timeline[i].at_ms == 0) w.in_wait[i++] = true;
  int deadline = kWaitMs;
  std::string tail;  // since the last Escape
  while (i < s.timeline.size()) {
    const int at = s.timeline[i].at_ms;
    if (at > deadline) break;
    for (; i < s.timeline.size() && s.timeline[i].at_ms == at; ++i) {
      w.in_wait[i] = true;
      const char c = static_cast<char>(s.timeline[i].byte);
      if (c == '\x1b') tail.clear();
      tail += c;
      const int r = s.report_of[i];
      if (r >= 0 && i + 1 == s.reports[r].first + s.reports[r].length) {
        w.answer = r;
        w.ends_ms = at;
        // The rest of the same read comes after the answer.
        return w;
      }
    }
    deadline = may_become_answer(tail) ? at + kWaitMs : kWaitMs;
    if (at >= deadline) {
      w.ends_ms = at;
      return w;
    }
  }
  w.ends_ms = deadline;
  // An Escape alone when the wait gives up is the Escape key, whatever follows it.
  if (tail == "\x1b") {
    while (!w.in_wait[--i]) {
    }
    w.in_wait[i] = false;
  }
  return w;
}

enum class Fate { kDropped, kBytes, kEither };

struct Decoded {
  std::vector<std::optional<std::uint8_t>> keys;
  std::vector<int> at_ms;  // when each came
  int pauses = 0;
};

// The same key bytes typed after start-up, read by the decoder alone.
Decoded typed_after(const std::vector<Arrival>& keys) {
  testsupport::TimelineSource source(keys);
  con::Keyboard keyboard(source);
  Decoded d;
  do {
    d.keys.push_back(keyboard.next_key());
    d.at_ms.push_back(source.now_ms);
  } while (d.keys.back());
  d.pauses = source.pauses;
  return d;
}

struct Judged {
  std::vector<Fate> fates;
  // A report that may be read late near the window: its keys' times are not checked.
  bool held = false;
};

// What becomes of each report by the rules: the answer, one waiting before the question,
// or one the wait gave up on midway are no keys (the rest of that one is bytes); after the
// wait one is dropped when it comes within the window, each byte within a pause of the
// one before, each number at most 10 digits; otherwise its bytes are keys like any others.
Judged judge(const Scenario& s, const Wait& w) {
  Judged j;
  const int window_ends = w.ends_ms + kWaitMs;
  for (int r = 0; r < static_cast<int>(s.reports.size()); ++r) {
    const Report& rep = s.reports[r];
    if (w.in_wait[rep.first]) {
      const bool whole = r == w.answer || w.in_wait[rep.first + rep.length - 1];
      j.fates.push_back(whole ? Fate::kDropped : Fate::kBytes);
      continue;
    }
    const int begins = s.timeline[rep.first].at_ms;
    if (begins >= window_ends) {
      j.fates.push_back(Fate::kBytes);
      continue;
    }
    int widest = 0;
    for (std::size_t i = rep.first + 1; i < rep.first + rep.length; ++i) {
      widest = std::max(widest, s.timeline[i].at_ms - s.timeline[i - 1].at_ms);
    }
    // Whether the decoder is still inside a key's pauses when it begins.
    std::vector<Arrival> before;
    for (std::size_t i = 0; i < rep.first; ++i) {
      const int of = s.report_of[i];
      if (of < 0 || (j.fates[of] != Fate::kDropped && !w.in_wait[i])) {
        before.push_back(s.timeline[i]);
      }
    }
    // Bytes wait unread while the decoder is behind: read up to `late` after they came.
    const int finish = before.empty() ? 0 : std::max(w.ends_ms, typed_after(before).at_ms.back());
    const int late = finish > begins ? finish - begins + kPauseMs : 0;
    j.held = j.held || late > 0;
    const bool sized = rep.most_digits <= kReportDigits;
    const bool may_drop = begins < window_ends && widest <= kPauseMs + late && sized;
    // Past one read's bytes, a report that came at once may be read in two, the second late.
    const int last = s.timeline[rep.first + rep.length - 1].at_ms;
    const auto upto = std::count_if(s.timeline.begin(), s.timeline.end(), [&](const Arrival& a) {
      return a.at_ms > 0 && a.at_ms <= last;
    });
    const bool split = upto > kReadSize;
    const bool may_keep = !(begins < window_ends && widest <= kPauseMs && sized) ||
                          (late > 0 && (widest > 0 || split || begins + late >= window_ends));
    const bool either = may_drop && may_keep;
    const bool dropped = may_drop && !may_keep;
    j.fates.push_back(either ? Fate::kEither : dropped ? Fate::kDropped : Fate::kBytes);
  }
  return j;
}

std::string describe(const Scenario& s) {
  std::string out;
  int at = -1;
  for (const Arrival& a : s.timeline) {
    if (a.at_ms != at) {
      at = a.at_ms;
      out += " @" + std::to_string(at) + " ";
    }
    out += testsupport::escaped(std::string(1, static_cast<char>(a.byte)));
  }
  return out;
}

std::string keys_text(const std::vector<std::optional<std::uint8_t>>& keys) {
  std::string out;
  for (const auto& k : keys) out += k ? std::to_string(*k) + " " : "end";
  return out;
}

// Within the window, a key is held back while what came from an Escape on may still be a
// cursor report, and up to a pause after its last byte: until when, for an Escape that
// came by `by`. Its bytes may be read up to a pause late, so gaps of two pauses count.
int held_until(const Scenario& s, const Wait& w, int by) {
  int until = 0;
  for (std::size_t e = 0; e < s.timeline.size() && s.timeline[e].at_ms <= by; ++e) {
    const int at = s.timeline[e].at_ms;
    // Not those the scanner took; keys typed just before the wait's end are checked too.
    const bool scanned = s.report_of[e] >= 0 && w.in_wait[e];
    if (s.timeline[e].byte != 27 || scanned || at < w.ends_ms - kPauseMs ||
        at >= w.ends_ms + kWaitMs + kPauseMs) {
      continue;
    }
    // ESC [, digits and semicolons, R: loosely, as a bound.
    std::size_t i = e + 1;
    for (; i < s.timeline.size(); ++i) {
      if (s.timeline[i].at_ms - s.timeline[i - 1].at_ms > 2 * kPauseMs) break;
      const char c = static_cast<char>(s.timeline[i].byte);
      if (i == e + 1 ? c == '[' : (c >= '0' && c <= '9') || c == ';') continue;
      if (c == 'R' && i > e + 1) ++i;
      break;
    }
    // Read up to a pause late, then held up to a pause.
    until = std::max(until, s.timeline[i - 1].at_ms + 2 * kPauseMs);
  }
  return until;
}

// The bytes that are keys by the rules, with `choice`'s bit n for the nth report that may
// go either way: 1 its bytes are keys.
std::vector<Arrival> key_bytes(const Scenario& s, const Wait& w, const Judged& judged,
                               const std::vector<int>& either, unsigned choice) {
  std::vector<Arrival> keys;
  for (std::size_t i = 0; i < s.timeline.size(); ++i) {
    const int r = s.report_of[i];
    bool key = r < 0;
    if (r >= 0) {
      Fate f = judged.fates[r];
      if (f == Fate::kEither) {
        const auto nth = std::find(either.begin(), either.end(), r) - either.begin();
        f = (choice >> nth & 1) == 0 ? Fate::kDropped : Fate::kBytes;
      }
      key = f == Fate::kBytes && !w.in_wait[i];
    }
    if (key) keys.push_back(s.timeline[i]);
  }
  return keys;
}

void check(const Scenario& s) {
  const Wait w = wait_of(s);
  const Judged judged = judge(s, w);
  std::vector<int> either;
  for (int r = 0; r < static_cast<int>(s.reports.size()); ++r) {
    if (judged.fates[r] == Fate::kEither) either.push_back(r);
  }

  testsupport::TimelinePort port(s.timeline);
  con::KeySource source(port);
  source.read_before_question();
  const auto answer = source.await_answer();
  const std::string where = "\n input:" + describe(s);
  if (port.now_ms() != w.ends_ms) {
    fail("the wait ended at " + std::to_string(port.now_ms()) + " ms, the rules say " +
         std::to_string(w.ends_ms) + where);
  }
  if (answer.has_value() != (w.answer >= 0))
    fail("an answer where the rules have none, or none" + where);
  if (answer &&
      (answer->row != s.reports[w.answer].row || answer->column != s.reports[w.answer].column)) {
    fail("the answer is not the first report's position" + where);
  }
  // Too many ways to tell apart.
  if (either.size() > 4) return;
  con::Keyboard keyboard(source);
  Decoded got;
  do {
    got.keys.push_back(keyboard.next_key());
    got.at_ms.push_back(port.now_ms());
  } while (got.keys.back());

  // Every outcome the rules allow for the reports that may go either way.
  for (unsigned choice = 0; choice < (1u << either.size()); ++choice) {
    const Decoded want = typed_after(key_bytes(s, w, judged, either, choice));
    if (want.keys != got.keys) continue;
    if (judged.held) return;
    for (std::size_t k = 0; k + 1 < want.keys.size(); ++k) {
      const int by = std::max(w.ends_ms, want.at_ms[k]);
      const int latest = std::max(by, held_until(s, w, by));
      if (got.at_ms[k] > latest) {
        fail("key " + std::to_string(k) + " came at " + std::to_string(got.at_ms[k]) +
             " ms, typed after start-up it comes by " + std::to_string(latest) + where);
      }
    }
    if (port.sleeps > want.pauses) fail("more sleeps than the reading rules' pauses" + where);
    return;
  }
  fail("keys " + keys_text(got.keys) + "differ from those typed after start-up " +
       keys_text(typed_after(key_bytes(s, w, judged, either, 0)).keys) + where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::verbose = std::getenv("FUZZ_STARTUP_LOG") != nullptr;
  Reader in(data, size);
  const Scenario s = scenario_from(in);
  fuzz::log(describe(s));
  check(s);
  return 0;
}

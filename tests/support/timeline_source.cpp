/*
 * Replays timed bytes on a virtual clock, once as a byte source and once as an input port. In
 * both, next_ marks the first byte not yet taken, and waiting moves the clock forward instead of
 * blocking.
 */
#include "support/timeline_source.hpp"

#include <algorithm>
#include <chrono>

namespace testsupport {

std::vector<Arrival> burst(std::string_view bytes, int at_ms) {
  std::vector<Arrival> out;
  for (const char c : bytes) out.push_back({static_cast<std::uint8_t>(c), at_ms});
  return out;
}

bool TimelineSource::wait_byte(std::uint8_t& byte) {
  ++calls;
  if (next_ == timeline_.size()) return false;
  // A byte that is already due leaves the clock alone: at 30 ms, one due at 10 is taken at 30.
  now_ms = std::max(now_ms, timeline_[next_].at_ms);
  byte = timeline_[next_++].byte;
  return true;
}

bool TimelineSource::poll_byte(std::uint8_t& byte) {
  ++calls;
  if (next_ == timeline_.size() || timeline_[next_].at_ms > now_ms) return false;
  byte = timeline_[next_++].byte;
  return true;
}

con::ByteSource::Got TimelineSource::wait_byte_until(std::uint8_t& byte, con::Instant deadline) {
  ++calls;
  if (next_ == timeline_.size()) return Got::kEnd;
  // With a deadline of 12.7 ms the limit is 12, so a byte due at 13 stays queued and the clock
  // stops at 12.
  const auto limit = std::chrono::floor<std::chrono::milliseconds>(deadline).count();
  if (timeline_[next_].at_ms > limit) {
    now_ms = std::max(now_ms, static_cast<int>(limit));  // below an arrival, so it fits
    return Got::kNone;
  }
  now_ms = std::max(now_ms, timeline_[next_].at_ms);
  byte = timeline_[next_++].byte;
  return Got::kByte;
}

con::ByteSource::Got TimelineSource::peek() {
  ++calls;
  if (next_ == timeline_.size()) return Got::kEnd;
  return timeline_[next_].at_ms <= now_ms ? Got::kByte : Got::kNone;
}

void TimelineSource::pause() {
  ++calls;
  ++pauses;
  now_ms += 10;
}

// The counters calls and pauses keep running across a rewind.
void TimelineSource::rewind() {
  next_ = 0;
  now_ms = 0;
}

namespace {

con::Instant arrival(const Arrival& a) {
  return std::chrono::milliseconds(a.at_ms);
}

}  // namespace

bool TimelinePort::wait(con::Instant deadline) {
  ++waits;
  if (ended_) return true;
  if (next_ == timeline_.size()) {
    // Nothing more can arrive, so an unlimited wait would never return; it marks the end instead,
    // and the next read gives 0.
    if (deadline == con::kNoLimit) return ended_ = true;
    advance_to(deadline);
    return false;
  }
  const con::Instant next = arrival(timeline_[next_]);
  if (next > deadline) {
    advance_to(deadline);
    return false;
  }
  advance_to(next);
  return true;
}

long TimelinePort::read(char* bytes, std::size_t size) {
  std::size_t n = 0;
  while (n < size && next_ < timeline_.size() && arrival(timeline_[next_]) <= now_) {
    bytes[n++] = static_cast<char>(timeline_[next_++].byte);
  }
  // The read that takes the last byte still returns its count; the 0 for the end comes from the
  // read after it.
  if (ends_ && next_ == timeline_.size()) ended_ = true;
  if (n > 0) return static_cast<long>(n);
  // Here -1 means that nothing has arrived by now, though more may come.
  return ended_ ? 0 : -1;
}

void TimelinePort::sleep_until(con::Instant moment) {
  ++sleeps;
  advance_to(moment);
}

void TimelinePort::advance_to(con::Instant moment) {
  now_ = std::max(now_, moment);
}

int TimelinePort::now_ms() const {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now_).count());
}

}  // namespace testsupport

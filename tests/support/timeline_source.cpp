#include "support/timeline_source.hpp"

#include <algorithm>

namespace testsupport {

std::vector<Arrival> burst(std::string_view bytes, int at_ms) {
  std::vector<Arrival> out;
  for (const char c : bytes) out.push_back({static_cast<std::uint8_t>(c), at_ms});
  return out;
}

bool TimelineSource::wait_byte(std::uint8_t& byte) {
  ++calls;
  if (next_ == timeline_.size()) return false;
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

void TimelineSource::pause() {
  ++calls;
  ++pauses;
  now_ms += 10;
}

void TimelineSource::rewind() {
  next_ = 0;
  now_ms = 0;
}

}  // namespace testsupport

#pragma once
// The keyboard's bytes as they come from an input port, each with the time it came: the
// 10 ms pauses are answered from those times where they already lie in the past, so keys
// typed while the program was busy decode as they would have live. Also start-up's wait
// for the cursor answer, and the short while after it in which a late answer is no key.
// Pure logic: the port reads, waits and sleeps.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/cursor_answer.hpp"
#include "console/input_port.hpp"
#include "console/keyboard.hpp"

namespace termdemo::console {

// The pause that tells a lone Escape from a key's encoding.
inline constexpr Instant kKeyPause = std::chrono::milliseconds(10);
// How long start-up waits for each piece of the cursor answer.
inline constexpr Instant kAnswerWait = std::chrono::seconds(1);

class KeySource final : public ByteSource {
 public:
  explicit KeySource(InputPort& port) : port_(port) {}

  bool wait_byte(std::uint8_t& byte) override;
  bool poll_byte(std::uint8_t& byte) override;
  void pause() override;
  Instant now() override { return port_.now(); }
  Got wait_byte_until(std::uint8_t& byte, Instant deadline) override;
  Got peek() override;

  // Start-up's cursor question, when its answer comes on this input. First what is there
  // before the question: keys, whatever they look like (an answer there is another
  // program's). Then, once the question is out, the wait: up to `limit` after the
  // question, or after the last piece of an answer still arriving; keys typed meanwhile
  // stay keys, with their times. For `limit` after the wait a cursor report, the first
  // answer's double or a late one, is dropped as well.
  void read_before_question();
  std::optional<CursorPosition> await_answer(Instant limit = kAnswerWait);

 private:
  bool read_more();
  bool fill(Instant deadline, bool for_key = false);
  bool take(std::uint8_t& byte, Instant came_by);
  bool dropped_report();
  void consume(std::size_t count);

  InputPort& port_;
  std::string raw_;
  std::vector<Instant> times_;  // when each byte of raw_ was read
  std::size_t pos_ = 0;
  // The decoder's clock: when it took its last byte, moved on by its pauses.
  Instant now_{};
  // Every byte that came before this moment is in raw_.
  Instant seen_until_{};
  // A cursor report that came before this is no key.
  Instant drop_until_{};
  bool ended_ = false;
  AnswerScanner scanner_;
};

// `timeout` after `now`, as a deadline: none when it reaches past the clock's end; 0 or
// less is `now` itself, so only what is there already counts.
Instant deadline_after(Instant now, std::chrono::milliseconds timeout);

// The same wait where the answer comes on another input than the keyboard's: nobody
// else reads it, so what else comes there is dropped.
std::optional<CursorPosition> await_answer(InputPort& port, Instant limit = kAnswerWait);

}  // namespace termdemo::console

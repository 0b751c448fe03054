#pragma once
// The keyboard source shared by ReadKey and line input: the key queue and the decoder
// of escape-sequence keys. Pure logic: the byte source owns reading and the pauses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/input_port.hpp"

namespace termdemo::console {

// Where the keyboard's bytes come from: a descriptor in the program, a scripted
// timeline in tests.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Blocks until a byte arrives; false at end of input.
  virtual bool wait_byte(std::uint8_t& byte) = 0;
  // Takes a byte only if one is waiting at this moment.
  virtual bool poll_byte(std::uint8_t& byte) = 0;
  // The 10 ms pause that tells a lone Escape from the start of a key's encoding.
  virtual void pause() = 0;

  enum class Got : std::uint8_t { kByte, kNone, kEnd };
  // The source's clock, which the deadlines below are on.
  virtual Instant now() = 0;
  // As wait_byte, giving up at `deadline`: kNone when no byte came by then.
  virtual Got wait_byte_until(std::uint8_t& byte, Instant deadline) = 0;
  // Whether a byte could be taken now, without taking it and without waiting.
  virtual Got peek() = 0;
};

// Characters decoded but not yet returned, first in first out.
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 19;

  // A character pushed while the queue is full is dropped.
  void push(std::uint8_t c);
  std::optional<std::uint8_t> pop();
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  std::array<std::uint8_t, kCapacity> chars_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

// Decodes the bytes that follow one Escape, a byte at a time; it never waits, so the
// caller decides, after its pause, whether more bytes belong to the encoding.
class KeyDecoder {
 public:
  // What the keyboard does once decoding ends.
  struct Outcome {
    std::array<std::uint8_t, 3> chars{};
    std::uint8_t count = 0;
    // Take and drop the byte after the last one, if one is waiting after a pause.
    bool drop_next = false;

    std::span<const std::uint8_t> queued() const { return {chars.data(), count}; }
  };

  // Longest encoding, in bytes after the Escape.
  static constexpr std::size_t kMaxLength = 4;

  // Feeds the next byte; true once the encoding is finished (recognised or not).
  bool feed(std::uint8_t byte);
  bool finished() const { return finished_; }
  // Before the encoding is finished this is the outcome of the bytes stopping there.
  Outcome outcome() const;

 private:
  std::array<std::uint8_t, kMaxLength> bytes_{};
  std::size_t length_ = 0;
  bool finished_ = false;
  Outcome outcome_;
};

// The bytes after an Escape are a whole key encoding of the table (a key recognised at
// its last digit with the ~ after it).
bool is_key_encoding(std::string_view after_escape);

class Keyboard {
 public:
  explicit Keyboard(ByteSource& source) : source_(source) {}

  // One key character as ReadKey returns it; nullopt at end of input, at once on
  // every call once the end has been seen and the queue is empty.
  std::optional<std::uint8_t> next_key();

  // ReadKey: 0 at end of input.
  std::uint8_t read_key() { return next_key().value_or(0); }

  // next_key giving up at `deadline` on the source's clock: nullopt then too, with
  // at_end() false. A key whose first byte came in time is decoded whole.
  std::optional<std::uint8_t> next_key_by(Instant deadline);
  // A key (or the code owed after a 0) can be had without waiting for one to be typed,
  // or the input has ended; never waits, takes nothing.
  bool key_waiting();

  bool at_end() const { return ended_; }

 private:
  std::uint8_t decoded(std::uint8_t byte);
  void decode_escape();

  ByteSource& source_;
  bool ended_ = false;
  KeyQueue queue_;
};

}  // namespace termdemo::console

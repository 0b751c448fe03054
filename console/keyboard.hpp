#pragma once
// The keyboard source shared by ReadKey and line input: the key queue and the decoder
// of escape-sequence keys. Pure logic: the byte source owns reading and the pauses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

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

  bool at_end() const { return ended_; }

 private:
  void decode_escape();

  ByteSource& source_;
  bool ended_ = false;
  KeyQueue queue_;
};

}  // namespace termdemo::console

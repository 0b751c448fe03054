// The runtime's text streams: how write items are formatted, and how line reads, integer
// reads and discards share the current input line.
#include "termdemo/text_io.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/short_names.hpp"
#include "runtime/devices.hpp"

namespace {

class CapturedOutput final : public rt::OutputDevice {
 public:
  void write(std::string_view bytes) override {
    text += bytes;
    ++writes;
  }
  void flush() override {}
  std::string text;
  int writes = 0;
};

class ScriptedLines final : public rt::InputDevice {
 public:
  explicit ScriptedLines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  bool read_line(std::string& line) override {
    ++reads;
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
  }
  int reads = 0;

 private:
  std::deque<std::string> lines_;
};

class TextOutput : public testing::Test {
 protected:
  void SetUp() override { rt::set_standard_output(&out); }
  void TearDown() override { rt::set_standard_output(nullptr); }
  CapturedOutput out;
};

TEST_F(TextOutput, CharIsACharacterEveryIntegerTypeANumber) {
  const unsigned char where_x = 1;
  const signed char small = -5;
  rt::write('a', where_x, small, std::uint8_t{12}, std::int16_t{-300}, 0u,
            std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(out.text, "a1-512-300018446744073709551615-9223372036854775808");
}

TEST_F(TextOutput, OneWriteReachesTheDeviceAsOnePiece) {
  const std::string text = "ReadKey: ";
  rt::write_line("Cursor postion: X=", std::uint8_t{1}, " Y=", std::uint8_t{12});
  rt::write(text + '\0');
  EXPECT_EQ(out.text, std::string("Cursor postion: X=1 Y=12\nReadKey: \0", 35));
  EXPECT_EQ(out.writes, 2);
}

TEST_F(TextOutput, ADoubleIsItsTwentyTwoCharacters) {
  rt::write_line("Their average is ", 6 / 3.0);
  rt::write(-5 / 3.0, 'x');
  EXPECT_EQ(out.text, "Their average is  2.00000000000000E+000\n-1.66666666666667E+000x");
  EXPECT_EQ(out.writes, 2);
}

// A device that takes a write's items as they are, as the console does.
class PieceLog final : public rt::OutputDevice {
 public:
  void write(std::string_view) override { ++joined_writes; }
  void write_pieces(std::span<const std::string_view> pieces, bool line_end) override {
    ++calls;
    for (const std::string_view piece : pieces) {
      texts.emplace_back(piece);
      where.push_back(piece.data());
    }
    line_ends += line_end;
  }
  void flush() override {}
  int calls = 0;
  int joined_writes = 0;
  int line_ends = 0;
  std::vector<std::string> texts;
  std::vector<const char*> where;
};

// A text item is handed over where it lies, not copied into a buffer first; a character
// and a number are each one piece of their own, and write_line's line end comes with them.
TEST(TextPieces, EachItemReachesTheDeviceAsItIs) {
  PieceLog log;
  rt::set_standard_output(&log);
  const std::string name = "Ada";
  constexpr std::string_view kGreeting = "Hello, ";
  rt::write_line(kGreeting, name, '!', std::uint8_t{7}, -5 / 3.0);
  EXPECT_EQ(log.line_ends, 1);
  rt::write('\n');
  rt::set_standard_output(nullptr);
  EXPECT_EQ(log.calls, 2);
  EXPECT_EQ(log.line_ends, 1);
  EXPECT_EQ(log.joined_writes, 0);
  EXPECT_EQ(log.texts,
            (std::vector<std::string>{"Hello, ", "Ada", "!", "7", "-1.66666666666667E+000", "\n"}));
  ASSERT_EQ(log.where.size(), 6u);
  EXPECT_EQ(log.where[0], kGreeting.data());
  EXPECT_EQ(log.where[1], name.data());
}

class TextInput : public testing::Test {
 protected:
  void use(std::deque<std::string> lines) {
    in.emplace(std::move(lines));
    rt::set_standard_input(&*in);
  }
  void TearDown() override { rt::set_standard_input(nullptr); }
  std::optional<ScriptedLines> in;
};

TEST_F(TextInput, ReadLeavesTheLineEndForTheDiscard) {
  use({"7", "next", "last"});
  EXPECT_EQ(rt::read_line(), "7");
  // Only the line end of "7" is left: no further line is read for it.
  rt::discard_line();
  EXPECT_EQ(in->reads, 1);
  // The line end already taken: the discard reads one more whole line and drops it.
  rt::discard_line();
  EXPECT_EQ(in->reads, 2);
  EXPECT_EQ(rt::read_line(), "last");
}

TEST_F(TextInput, ASecondReadWithoutDiscardGivesTheEmptyRest) {
  use({"abc", "def"});
  EXPECT_EQ(rt::read_line(), "abc");
  EXPECT_EQ(rt::read_line(), "");
  rt::discard_line();
  EXPECT_EQ(rt::read_line(), "def");
}

TEST_F(TextInput, EndOfInputGivesEmptyLinesAndIsRemembered) {
  use({"only"});
  EXPECT_EQ(rt::read_line(), "only");
  EXPECT_FALSE(rt::input_ended());
  rt::discard_line();
  EXPECT_EQ(rt::read_line(), "");
  EXPECT_TRUE(rt::input_ended());
  rt::discard_line();
  EXPECT_EQ(rt::read_line(), "");
}

// A line may be as large as memory: read_line hands over the device's own storage, whole
// or after a number taken from its start, never a copy of it.
TEST(TextInputStorage, ReadLineHandsOverTheLineItself) {
  class OneLine final : public rt::InputDevice {
   public:
    explicit OneLine(std::string text) : text_(std::move(text)) {}
    bool read_line(std::string& line) override {
      line = std::move(text_);
      stored = line.data();
      return true;
    }
    const char* stored = nullptr;

   private:
    std::string text_;
  };
  const std::string rest(1000, 'r');
  for (const bool number_first : {false, true}) {
    OneLine in((number_first ? "12 " : "") + rest);
    rt::set_standard_input(&in);
    if (number_first) {
      EXPECT_EQ(rt::read_integer(), 12);
    }
    const std::string line = rt::read_line();
    rt::set_standard_input(nullptr);
    EXPECT_EQ(line, (number_first ? " " : "") + rest) << number_first;
    EXPECT_EQ(line.data(), in.stored) << number_first;
  }
}

// Control characters count as blanks; empty lines and line ends are skipped too, and no
// line is read beyond the one holding the last number.
TEST_F(TextInput, IntegersSkipSeparatorsAcrossLines) {
  use({"", " \t\x04 1", "\x1a\x1a", std::string("\x01") + "2\t\x1a\r" + "3", "after"});
  EXPECT_EQ(rt::read_integer(), 1);
  EXPECT_EQ(in->reads, 2);
  EXPECT_EQ(rt::read_integer(), 2);
  EXPECT_EQ(rt::read_integer(), 3);
  EXPECT_EQ(in->reads, 4);
  rt::discard_line();
  EXPECT_EQ(in->reads, 4);
  EXPECT_EQ(rt::read_line(), "after");
}

// After "1 2 3 4 5" the first discard only takes the rest and the line end; the second
// reads the whole next line.
TEST_F(TextInput, DiscardAfterIntegersTakesTheRestOfTheirLine) {
  use({"1 2 3 4 5", "typed at the wait", "next"});
  EXPECT_EQ(rt::read_integer(), 1);
  EXPECT_EQ(rt::read_integer(), 2);
  EXPECT_EQ(rt::read_integer(), 3);
  rt::discard_line();
  EXPECT_EQ(in->reads, 1);
  rt::discard_line();
  EXPECT_EQ(in->reads, 2);
  EXPECT_EQ(rt::read_line(), "next");
}

TEST_F(TextInput, TheCharacterEndingANumberStaysForTheNextRead) {
  use({"12 rest", "$1F\t&17"});
  EXPECT_EQ(rt::read_integer(), 12);
  EXPECT_EQ(rt::read_line(), " rest");
  EXPECT_EQ(rt::read_integer(), 31);
  EXPECT_EQ(rt::read_integer(), 15);
}

// 255 characters at most: what follows is a number text of its own.
TEST_F(TextInput, ANumberTextEndsAfter255Characters) {
  const std::string zeros(255, '0');
  use({zeros + "7 " + zeros + "0012", "8"});
  EXPECT_EQ(rt::read_integer(), 0);
  EXPECT_EQ(rt::read_integer(), 7);
  EXPECT_EQ(rt::read_integer(), 0);
  EXPECT_EQ(rt::read_integer(), 12);
  EXPECT_EQ(in->reads, 1);
  EXPECT_EQ(rt::read_integer(), 8);
}

TEST_F(TextInput, IntegersAtTheEndOfInputAreZero) {
  use({"5", "  "});
  EXPECT_EQ(rt::read_integer(), 5);
  EXPECT_EQ(rt::read_integer(), 0);
  EXPECT_TRUE(rt::input_ended());
  EXPECT_EQ(rt::read_integer(), 0);
  rt::discard_line();
  rt::discard_line();
  EXPECT_EQ(rt::read_line(), "");
}

// A bad text is taken and reported, not recorded: the next read goes on after it, and
// the I/O check afterwards finds nothing (it would end the test binary with 106).
TEST_F(TextInput, TryReadIntegerReportsWhatReadIntegerWouldEndOn) {
  struct Row {
    const char* line;
    std::vector<std::optional<std::int32_t>> numbers;  // up to the end of the line
    std::string rest;                                  // what read_line gives after them
  };
  const Row rows[] = {
      {"42 -17 +5", {42, -17, 5}, ""},
      {"$1F 0x10 X10 %101 &17", {31, 16, 16, 5, 15}, ""},
      {"2147483647 -2147483648", {2147483647, -2147483647 - 1}, ""},
      {"$FFFFFFFF %11111111111111111111111111111111", {-1, -1}, ""},
      {"forty 2", {std::nullopt, 2}, ""},
      {"2147483648 -2147483649 $100000000", {std::nullopt, std::nullopt, std::nullopt}, ""},
      {"12x 7", {std::nullopt, 7}, ""},
      {"- $ 0x 9", {std::nullopt, std::nullopt, std::nullopt, 9}, ""},
      {"8\tnext", {8}, "\tnext"},
  };
  for (const Row& row : rows) {
    use({row.line, "after"});
    for (std::size_t i = 0; i < row.numbers.size(); ++i) {
      EXPECT_EQ(rt::try_read_integer(), row.numbers[i]) << row.line << ", number " << i;
    }
    EXPECT_EQ(rt::read_line(), row.rest) << row.line;
    EXPECT_FALSE(rt::input_ended()) << row.line;
    rt::io_check();
  }
}

TEST_F(TextInput, TryReadIntegerAtTheEndOfInput) {
  use({"5", "  ", ""});
  EXPECT_EQ(rt::try_read_integer(), 5);
  EXPECT_FALSE(rt::input_ended());
  EXPECT_EQ(rt::try_read_integer(), std::nullopt);
  EXPECT_TRUE(rt::input_ended());
  EXPECT_EQ(rt::try_read_integer(), std::nullopt);
}

// A field's whole line as a number: the same texts as the read takes, blanks around them,
// and nothing else; no input is touched.
TEST(ParseInteger, TakesTheWholeTextOrNothing) {
  const std::string longest = std::string(254, '0') + "7";
  const struct {
    std::string text;
    std::optional<std::int32_t> number;
  } rows[] = {
      {"41", 41},
      {" \t-7\r\n", -7},
      {"$1F", 31},
      {"%101", 5},
      {"-2147483648", -2147483647 - 1},
      {longest, 7},
      {"0" + longest, std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"4 1", std::nullopt},
      {"forty", std::nullopt},
      {"12x", std::nullopt},
      {"0x", std::nullopt},
      {"2147483648", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(rt::parse_integer(row.text), row.number) << '"' << row.text << '"';
  }
}

// Keys and lines of a pipe are read apart (lines in large blocks), so keys can find its
// end while lines held still come: the last read says which.
TEST_F(TextInput, InputEndedTellsWhatTheLastReadFound) {
  use({"held", "last"});
  rt::note_key_read(true);
  EXPECT_TRUE(rt::input_ended());
  EXPECT_EQ(rt::read_line(), "held");
  EXPECT_FALSE(rt::input_ended());
  rt::note_key_read(false);
  EXPECT_FALSE(rt::input_ended());
  rt::discard_line();
  rt::discard_line();
  EXPECT_EQ(rt::read_line(), "");
  EXPECT_TRUE(rt::input_ended());
  rt::note_key_read(false);
  EXPECT_FALSE(rt::input_ended());
  EXPECT_EQ(rt::read_integer(), 0);
  EXPECT_TRUE(rt::input_ended());
}

}  // namespace

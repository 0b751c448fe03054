// The line reader of standard input that is no terminal, over a file and over a pipe:
// lines end at LF, CR and CR LF wherever the blocks of its reads fall, and a long line
// from a file takes the room it needs once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/short_names.hpp"
#include "runtime/fd_io.hpp"

namespace {

constexpr std::size_t kBlock = rt::FdLineReader::kBlockSize;

// The line-end rules, one byte at a time.
std::vector<std::string> lines_of(std::string_view input) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c != '\n' && c != '\r') {
      line += c;
      open = true;
      continue;
    }
    lines.push_back(line);
    line.clear();
    open = false;
    if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') ++i;
  }
  if (open) lines.push_back(line);
  return lines;
}

std::vector<std::string> read_all(int fd) {
  rt::FdLineReader reader(fd);
  std::vector<std::string> lines;
  std::string line;
  while (reader.read_line(line)) lines.push_back(line);
  // The end stays the end.
  EXPECT_FALSE(reader.read_line(line));
  return lines;
}

int file_holding(std::string_view bytes) {
  const int fd = ::memfd_create("line_reader_test", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

std::vector<std::string> read_from_file(std::string_view bytes) {
  const int fd = file_holding(bytes);
  auto lines = read_all(fd);
  ::close(fd);
  return lines;
}

// The writer goes on while the reader reads, so reads take whatever the pipe holds.
std::vector<std::string> read_from_pipe(std::string_view bytes) {
  int ends[2];
  EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::thread writer([&] {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(ends[1]);
  });
  auto lines = read_all(ends[0]);
  writer.join();
  ::close(ends[0]);
  return lines;
}

struct Input {
  const char* name;
  std::string bytes;
};

void PrintTo(const Input& input, std::ostream* out) {
  *out << input.name;
}

std::string repeated(std::string_view piece, std::size_t total) {
  std::string out;
  while (out.size() < total) out += piece;
  return out;
}

// Every line length up to 40 with each line end, over and over, across several blocks.
std::string lines_of_every_length() {
  constexpr const char* kEnds[] = {"\n", "\r", "\r\n"};
  std::string out;
  for (std::size_t i = 0; out.size() < 3 * kBlock; ++i) {
    out += std::string(i % 41, static_cast<char>('a' + i % 26));
    out += kEnds[i % 3];
  }
  return out;
}

const Input kInputs[] = {
    {"LineOfManyBlocksWithoutEnd", std::string(3 * kBlock + 17, 'x')},
    {"LfLastInABlock", std::string(kBlock - 1, 'a') + "\nb\n"},
    {"CrLastInABlockLfFirstInTheNext", std::string(kBlock - 1, 'a') + "\r\nb"},
    {"CrLastInABlockCrFirstInTheNext", std::string(kBlock - 1, 'a') + "\r\rb\r"},
    {"EmptyLinesAcrossABoundary", std::string(kBlock - 2, 'a') + "\n\n\r\n\r\r"},
    {"ShortLinesOfEveryEnd", repeated("ab\rcd\n\r\nef\n\r\r\n", 3 * kBlock) + "tail"},
    {"LongLinesBetweenShortOnes", "s\n" + std::string(2 * kBlock + 5, 'L') + "\r\nt\r" +
                                      std::string(kBlock, 'M') + "\n" +
                                      std::string(5 * kBlock, 'N')},
    {"LinesOfEveryLengthUpTo40", lines_of_every_length()},
    {"OnlyLineEnds", "\r\n\n\r\r\n"},
};

class LineReader : public testing::TestWithParam<Input> {};

TEST_P(LineReader, FileGivesTheLinesOfTheRules) {
  EXPECT_EQ(read_from_file(GetParam().bytes), lines_of(GetParam().bytes));
}

TEST_P(LineReader, PipeGivesTheLinesOfTheRules) {
  EXPECT_EQ(read_from_pipe(GetParam().bytes), lines_of(GetParam().bytes));
}

INSTANTIATE_TEST_SUITE_P(Runtime, LineReader, testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Just past a power of two, where growth by doubling would hold twice the line.
constexpr std::size_t kLongLine = (std::size_t{1} << 21) + 1;

TEST(LineReaderRoom, ALongLineFromAFileTakesNoMoreThanTheFileHolds) {
  const std::string bytes = std::string(kLongLine, 'x') + "\n0\n";
  const int fd = file_holding(bytes);
  rt::FdLineReader reader(fd);
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line.size(), kLongLine);
  EXPECT_LE(line.capacity(), bytes.size());
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "0");
  ::close(fd);
}

// The room taken for the rest of the file is given back where the line used less than
// half of it.
TEST(LineReaderRoom, ALongLineBeforeMuchMoreKeepsAtMostTwiceItsSize) {
  const std::string bytes = std::string(kLongLine, 'x') + "\n" + std::string(4 * kLongLine, 'y');
  const int fd = file_holding(bytes);
  rt::FdLineReader reader(fd);
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, std::string(kLongLine, 'x'));
  EXPECT_LE(line.capacity(), 2 * kLongLine);
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line.size(), 4 * kLongLine);
  ::close(fd);
}

}  // namespace

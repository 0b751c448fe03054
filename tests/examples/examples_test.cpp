// The examples a user starts from, on a pseudo-terminal: what they draw, cell by cell, on
// screens of several sizes, and the terminal's settings as before once they have ended.
// TERMDEMO_EXAMPLES_DIR names the directory of the programs when they are not the ones
// built beside this test.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

std::string example(const std::string& name) {
  const char* dir = std::getenv("TERMDEMO_EXAMPLES_DIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : EXAMPLES_DIR) + "/" + name;
}

// Where the text of `row` starting at `col` reads `text`, each cell in `attr` (a blank
// shows only its background).
testing::AssertionResult text_at(const PtySession& pty, int col, int row, std::string_view text,
                                 std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = col + static_cast<int>(i);
    const Cell want = shown_as(static_cast<std::uint8_t>(text[i]), attr);
    const auto shown = same(vtcell::compared_with(pty.cell(at, row), want), want);
    if (!shown) {
      return testing::AssertionFailure()
             << "column " << at << ", row " << row << ": " << shown.message() << "\n"
             << pty.screen_dump();
    }
  }
  return testing::AssertionSuccess();
}

// Ended with status 0, the settings back, the cursor at `prompt`, and the next program's
// text there in the colours the terminal was left in.
void expect_ended_cleanly(PtySession& pty, Position prompt, std::uint8_t left_in) {
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), "exit status 0") << pty.screen_dump();
  EXPECT_TRUE(settings_as_before(pty));
  EXPECT_EQ(pty.cursor(), prompt) << pty.screen_dump();
  pty.write_from_elsewhere("Z");
  EXPECT_TRUE(same(pty.cell(prompt.col, prompt.row), shown_as('Z', left_in)));
}

constexpr std::uint8_t kWhiteOnBlue = 15 | 1 << 4;
constexpr std::uint8_t kYellowOnBlue = 14 | 1 << 4;
constexpr std::uint8_t kLightRedOnBlue = 12 | 1 << 4;
constexpr std::uint8_t kNormal = 7;

struct Size {
  int cols, rows;
};

std::string size_name(const testing::TestParamInfo<Size>& info) {
  return std::to_string(info.param.cols) + "x" + std::to_string(info.param.rows);
}

class Greet : public testing::TestWithParam<Size> {};

// A 30-column window in the middle of the screen, whatever its size, and the prompt
// below it afterwards.
TEST_P(Greet, GreetsInAWindowAndShowsTheKey) {
  const Size size = GetParam();
  PtySession pty({example("greet")}, sized(size.cols, size.rows));
  ASSERT_TRUE(pty.wait_for("the name asked for", [&] { return pty.row_text(2) == "Your name:"; }));
  EXPECT_TRUE(text_at(pty, 1, 1, "termdemo console library example", 14));
  pty.send("Ada\r");
  ASSERT_TRUE(pty.wait_for("the key asked for", [&] { return pty.cursor().row == 7; }));
  const int left = size.cols / 2 - 14;
  EXPECT_TRUE(text_at(pty, left, 5, "Hello, Ada! This window is 30 ", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, left, 6, "columns wide.", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, left, 7, "Press a key: ", kNormal));
  // Nothing of the window's text outside its 30 columns.
  EXPECT_EQ(pty.cell(left + 30, 5).ch, U' ');
  EXPECT_EQ(pty.cell(left - 1, 6).ch, U' ');
  pty.send("x");
  ASSERT_TRUE(pty.wait_for("the key's code", [&] {
    return pty.row_text(7) ==
           std::string(static_cast<std::size_t>(left - 1), ' ') + "Press a key: code 120";
  }));
  expect_ended_cleanly(pty, {1, 14}, kNormal);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Greet, testing::Values(Size{80, 25}, Size{80, 24}, Size{60, 20}),
                         size_name);

// The marker's cell, found on the screen.
std::optional<Position> marker(const PtySession& pty) {
  for (int row = 1; row <= pty.rows(); ++row) {
    for (int col = 1; col <= pty.cols(); ++col) {
      if (pty.cell(col, row).ch == U'@') return Position{col, row};
    }
  }
  return std::nullopt;
}

class Marker : public testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    size_ = GetParam();
    pty_ = std::make_unique<PtySession>(std::vector<std::string>{example("marker")},
                                        sized(size_.cols, size_.rows));
    ASSERT_TRUE(pty_->wait_for("the help line", [&] {
      return pty_->row_text(size_.rows - 1).starts_with("Arrows move the marker") &&
             marker(*pty_).has_value();
    }));
  }

  // The marker at `at`, and the terminal's cursor on it.
  testing::AssertionResult wait_marker_at(Position at) {
    return pty_->wait_for("the marker moved", [&] {
      return marker(*pty_) == at && pty_->cursor() == at &&
             same(pty_->cell(at.col, at.row), shown_as('@', kLightRedOnBlue));
    });
  }

  Size size_{};
  std::unique_ptr<PtySession> pty_;
};

TEST_P(Marker, DrawsABorderedBoxWithATitle) {
  const PtySession& pty = *pty_;
  const int right = size_.cols, bottom = size_.rows - 2;
  for (const Position corner :
       {Position{1, 1}, Position{right, 1}, Position{1, bottom}, Position{right, bottom}}) {
    EXPECT_TRUE(text_at(pty, corner.col, corner.row, "+", kWhiteOnBlue));
  }
  EXPECT_TRUE(text_at(pty, 2, 1, "-", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, 3, 1, " Marker ", kYellowOnBlue));
  EXPECT_TRUE(text_at(pty, 11, 1, "-", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, right - 1, bottom, "-", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, 1, bottom / 2, "|", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, right, bottom / 2, "|", kWhiteOnBlue));
  // The inside blue, the help in the plain colours below the box, the last row empty.
  EXPECT_TRUE(text_at(pty, 2, 2, " ", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, right - 1, bottom - 1, " ", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, 1, bottom + 1, "Arrows move the marker", kNormal));
  EXPECT_EQ(pty.row_text(size_.rows), "");
  EXPECT_EQ(marker(pty), (Position{size_.cols / 2, (bottom + 1) / 2}));
}

TEST_P(Marker, ArrowsMoveTheMarkerInsideTheBox) {
  Position at{size_.cols / 2, (size_.rows - 1) / 2};
  // Both encodings of the arrows a terminal sends.
  pty_->send("\x1b[C\x1b[C\x1bOC\x1b[B\x1bOB\x1b[D");
  at.col += 2;
  at.row += 2;
  ASSERT_TRUE(wait_marker_at(at));
  EXPECT_TRUE(text_at(*pty_, at.col + 1, at.row, " ", kWhiteOnBlue)) << "the old cell blank";
  // Into the corner, and no further: the marker stays inside the frame.
  std::string keys;
  for (int i = 0; i < size_.cols + size_.rows; ++i) keys += "\x1b[A\x1b[D";
  pty_->send(keys);
  ASSERT_TRUE(wait_marker_at({2, 2}));
  EXPECT_TRUE(text_at(*pty_, 1, 2, "|", kWhiteOnBlue));
  EXPECT_TRUE(text_at(*pty_, 2, 1, "-", kWhiteOnBlue));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Marker, testing::Values(Size{80, 25}, Size{50, 15}), size_name);

struct QuitKey {
  const char* name;
  std::string key;
};

class MarkerQuits : public testing::TestWithParam<QuitKey> {};

// The box stays, the prompt comes on the last row, in the terminal's default colours.
TEST_P(MarkerQuits, WithTheSettingsAndColoursBack) {
  PtySession pty({example("marker")});
  ASSERT_TRUE(pty.wait_for("the marker", [&] { return marker(pty).has_value(); }));
  pty.send(GetParam().key);
  expect_ended_cleanly(pty, {1, 25}, kNormal);
  EXPECT_TRUE(text_at(pty, 3, 1, " Marker ", kYellowOnBlue));
}

INSTANTIATE_TEST_SUITE_P(Keys, MarkerQuits,
                         testing::Values(QuitKey{"q", "q"}, QuitKey{"Escape", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace termtest

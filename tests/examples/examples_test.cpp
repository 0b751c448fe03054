// The examples a user starts from, on a pseudo-terminal: what they draw, cell by cell, on
// screens of several sizes, and the terminal's settings as before once they have ended.
// TERMDEMO_EXAMPLES_DIR names the directory of the programs when they are not the ones
// built beside this test.
#include <signal.h>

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

// Each example ends at once, with status 0 and the settings back, when its input is at
// its end from the start: no loop spins on the 0 that every read then gives.
class EndOfInput : public testing::TestWithParam<std::string> {};

TEST_P(EndOfInput, EndsTheExampleAtOnce) {
  PtyOptions options;
  options.stdin_path = "/dev/null";
  PtySession pty({example(GetParam())}, options);
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), "exit status 0") << pty.screen_dump();
  EXPECT_TRUE(settings_as_before(pty));
}

INSTANTIATE_TEST_SUITE_P(Examples, EndOfInput,
                         testing::Values("greet", "marker", "menu", "logview", "form"));

// The menu: five items from row 4, column 3, each 20 columns in its colours.
constexpr int kMenuTop = 4, kMenuLeft = 3, kMenuWidth = 20, kMenuStatusRow = 12;
const std::vector<std::string> kMenuItems = {"New game", "Load game", "Options", "High scores",
                                             "Quit"};

testing::AssertionResult highlighted(const PtySession& pty, std::size_t chosen) {
  for (std::size_t i = 0; i < kMenuItems.size(); ++i) {
    std::string text = " " + kMenuItems[i];
    text.resize(kMenuWidth, ' ');
    const auto shown = text_at(pty, kMenuLeft, kMenuTop + static_cast<int>(i), text,
                               i == chosen ? kWhiteOnBlue : kNormal);
    if (!shown) return shown;
  }
  return testing::AssertionSuccess();
}

class Menu : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.wait_for("the menu", [&] {
      return pty_.row_text(kMenuStatusRow).ends_with("q or Escape quits.") && highlighted(pty_, 0);
    }));
  }
  PtySession pty_{{example("menu")}};
};

TEST_F(Menu, ShowsTheFirstItemHighlightedAndTheCursorHidden) {
  EXPECT_TRUE(text_at(pty_, kMenuLeft, 2, "Main menu", 14));
  EXPECT_FALSE(pty_.cursor_visible());
  // Nothing of an item's colours past its 20 columns.
  EXPECT_TRUE(text_at(pty_, kMenuLeft + kMenuWidth, kMenuTop, " ", kNormal));
}

TEST_F(Menu, ArrowsMoveTheHighlight) {
  struct Move {
    const char* keys;
    std::size_t chosen;
  };
  // Each from where the one before left it; Up from the first item wraps to the last.
  const Move moves[] = {
      {"\x1b[B", 1}, {"\x1b[B\x1bOB", 3}, {"\x1b[A", 2},  {"\x1b[H", 0},
      {"\x1b[A", 4}, {"\x1b[B", 0},       {"\x1b[4~", 4}, {"x\x1b[1~", 0},
  };
  for (const Move& move : moves) {
    pty_.send(move.keys);
    EXPECT_TRUE(
        pty_.wait_for("the highlight moved", [&] { return highlighted(pty_, move.chosen); }))
        << escaped(move.keys) << "\n"
        << pty_.screen_dump();
  }
  EXPECT_FALSE(pty_.cursor_visible());
}

TEST_F(Menu, EnterChoosesTheHighlightedItem) {
  pty_.send("\x1b[B\x1b[B\r");
  ASSERT_TRUE(pty_.wait_for("the choice", [&] {
    return pty_.row_text(kMenuStatusRow) == "  Options chosen.";
  })) << pty_.screen_dump();
  // Choosing Quit ends the menu like q.
  pty_.send("\x1b[4~\r");
  expect_ended_cleanly(pty_, {1, kMenuStatusRow + 2}, kNormal);
}

class MenuQuits : public testing::TestWithParam<QuitKey> {};

TEST_P(MenuQuits, WithTheSettingsAndTheCursorBack) {
  PtySession pty({example("menu")});
  ASSERT_TRUE(pty.wait_for("the menu", [&] { return highlighted(pty, 0); }));
  pty.send("\x1b[B" + GetParam().key);
  expect_ended_cleanly(pty, {1, kMenuStatusRow + 2}, kNormal);
  EXPECT_TRUE(pty.cursor_visible());
  EXPECT_TRUE(highlighted(pty, 1)) << "the menu stays on the screen";
}

INSTANTIATE_TEST_SUITE_P(Keys, MenuQuits,
                         testing::Values(QuitKey{"q", "q"}, QuitKey{"Escape", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The log viewer: its counter on row 1, the log from row 3 to the third row from the
// bottom, the help on the last.
std::optional<int> log_count(const PtySession& pty) {
  const std::string prefix = "Log viewer   lines: ";
  const std::string row = pty.row_text(1);
  if (!row.starts_with(prefix) || row.size() == prefix.size()) return std::nullopt;
  return std::stoi(row.substr(prefix.size()));
}

// A counter past the window's height, and the log's rows the lines up to it: the newest
// at the window's bottom, the ones before it above, nothing outside the window.
testing::AssertionResult log_scrolled(const PtySession& pty) {
  const int bottom = pty.rows() - 2, height = bottom - 2;
  const auto count = log_count(pty);
  if (!count || *count <= height + 2) return testing::AssertionFailure() << "not yet scrolled";
  for (int row = 3; row <= bottom; ++row) {
    const std::string want = std::to_string(*count - (bottom - row)) + " ";
    if (!pty.row_text(row).starts_with(want)) {
      return testing::AssertionFailure() << "row " << row << " is not line " << want;
    }
  }
  if (!pty.row_text(2).empty() || !pty.row_text(bottom + 1).empty()) {
    return testing::AssertionFailure() << "a line outside the window";
  }
  return testing::AssertionSuccess();
}

class LogView : public testing::TestWithParam<Size> {};

TEST_P(LogView, LinesScrollInTheWindowAndTheCounterKeepsCount) {
  const Size size = GetParam();
  PtySession pty({example("logview")}, sized(size.cols, size.rows));
  ASSERT_TRUE(pty.wait_for(
      "the log scrolled", [&] { return log_scrolled(pty); }, milliseconds(30000)))
      << pty.screen_dump();
  EXPECT_TRUE(text_at(pty, 1, 1, "Log viewer   lines: ", 14));
  EXPECT_EQ(pty.row_text(size.rows), "q or Escape quits, Ctrl+C too");
  // The counter goes on while no key comes.
  const int seen = log_count(pty).value_or(0);
  ASSERT_TRUE(pty.wait_for("more lines", [&] { return log_count(pty).value_or(0) > seen + 2; }));
  pty.send("q");
  expect_ended_cleanly(pty, {1, size.rows}, kNormal);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LogView, testing::Values(Size{80, 25}, Size{40, 12}), size_name);

// Keys typed faster than the lines come (here every 20 ms, the lines every 100 ms) are
// taken without holding the log back.
TEST(LogViewKeys, OtherKeysDoNotHoldTheLinesBack) {
  PtySession pty({example("logview")});
  ASSERT_TRUE(pty.wait_for("a line", [&] { return log_count(pty).value_or(0) >= 1; }));
  const int before = log_count(pty).value_or(0);
  for (int i = 0; i < 100; ++i) {
    pty.send("x");
    pty.pump(milliseconds(20));
  }
  // About 20 lines in the 2 s; 3 leaves room for a loaded machine.
  EXPECT_GE(log_count(pty).value_or(0), before + 3) << pty.screen_dump();
  pty.send("q");
  expect_ended_cleanly(pty, {1, 25}, kNormal);
}

class LogViewQuits : public testing::TestWithParam<QuitKey> {};

TEST_P(LogViewQuits, AtOnceBetweenLines) {
  PtySession pty({example("logview")});
  ASSERT_TRUE(pty.wait_for("a line", [&] { return log_count(pty).value_or(0) >= 2; }));
  pty.send(GetParam().key);
  expect_ended_cleanly(pty, {1, 25}, kNormal);
}

INSTANTIATE_TEST_SUITE_P(Keys, LogViewQuits,
                         testing::Values(QuitKey{"q", "q"}, QuitKey{"Escape", "\x1b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Its signal keys on, the terminal's interrupt key ends it by SIGINT, its settings back.
TEST(LogViewInterrupt, CtrlCEndsItBySigint) {
  PtySession pty({example("logview")});
  ASSERT_TRUE(pty.wait_for("a line", [&] { return log_count(pty).value_or(0) >= 2; }));
  pty.send("\x03");
  int status = 0;
  ASSERT_TRUE(pty.wait_exit(&status));
  EXPECT_EQ(describe_status(status), testsupport::killed_by_signal(SIGINT));
  EXPECT_TRUE(settings_as_before(pty));
}

// The form: labels in column 3, fields from column 12, messages on row 10.
constexpr int kFieldColumn = 12, kMessageRow = 10;
constexpr std::uint8_t kLightRed = 12, kLightCyan = 11;

class Form : public testing::TestWithParam<Size> {};

// A bad age is refused with a message and asked again; a good one clears the message.
// The status line goes to row 24 where there is one, under the form where there is not.
TEST_P(Form, RefusesAnAgeThatIsNoNumberAndAsksAgain) {
  const Size size = GetParam();
  PtySession pty({example("form")}, sized(size.cols, size.rows));
  ASSERT_TRUE(pty.wait_for("the name asked for", [&] {
    return pty.cursor() == Position{kFieldColumn, 3};
  }));
  EXPECT_TRUE(text_at(pty, 3, 3, "Name:", kLightCyan));
  EXPECT_TRUE(text_at(pty, 3, 5, "Age:", kLightCyan));
  EXPECT_TRUE(text_at(pty, 3, 7, "Town:", kLightCyan));
  pty.send("Ada\r");
  ASSERT_TRUE(pty.wait_for("the age asked for", [&] {
    return pty.cursor() == Position{kFieldColumn, 5};
  }));
  pty.send("forty\r");
  const std::string refused = "not a number, please type it again";
  ASSERT_TRUE(pty.wait_for("the age refused", [&] {
    return pty.row_text(kMessageRow) == "  " + refused && pty.cursor() == Position{kFieldColumn, 5};
  })) << pty.screen_dump();
  EXPECT_TRUE(text_at(pty, 3, kMessageRow, refused, kLightRed));
  EXPECT_EQ(pty.row_text(5), "  Age:") << "the bad answer cleared";
  // An empty answer is refused on the field's own row, not taken as a wait for more.
  pty.send("\r");
  ASSERT_TRUE(pty.wait_for("the empty age refused", [&] {
    return pty.cursor() == Position{kFieldColumn, 5};
  })) << pty.screen_dump();
  EXPECT_EQ(pty.row_text(6), "");
  EXPECT_TRUE(text_at(pty, 3, kMessageRow, refused, kLightRed));
  pty.send("36\r");
  ASSERT_TRUE(pty.wait_for("the town asked for", [&] {
    return pty.cursor() == Position{kFieldColumn, 7};
  }));
  EXPECT_EQ(pty.row_text(kMessageRow), "") << "the message cleared";
  EXPECT_EQ(pty.row_text(5), "  Age:     36");
  pty.send("Paris\r");
  const int status_row = size.rows >= 24 ? 24 : kMessageRow + 2;
  ASSERT_TRUE(pty.wait_for("the summary", [&] {
    return pty.row_text(status_row) == "Saved. Press a key to end.";
  })) << pty.screen_dump();
  EXPECT_EQ(pty.row_text(kMessageRow), "  Thank you, Ada, 36, of Paris.");
  EXPECT_TRUE(text_at(pty, 1, status_row, "Saved. Press a key to end. ", kWhiteOnBlue));
  EXPECT_TRUE(text_at(pty, size.cols, status_row, " ", kWhiteOnBlue)) << "to the right edge";
  pty.send("x");
  expect_ended_cleanly(pty, {1, status_row + 1}, kNormal);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Form, testing::Values(Size{80, 25}, Size{60, 15}), size_name);

}  // namespace
}  // namespace termtest

// The terminal resized while termdemo waits: the screen is drawn again from the model,
// which keeps its start-up size. Smaller, the terminal shows the model's top-left and gets
// nothing beyond its size, later output included; back to full size, it shows every cell
// again, and the output is byte for byte that of a run never resized. Typed keys are kept,
// in order. Each run is compared with a second one on a terminal that keeps 80 by 25 and
// gets the same keys: its screen is the model's.
#include <signal.h>

#include <functional>
#include <string>
#include <vector>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::at_fresh_prompt;
using termdemo::expect_ends_with_0;
using termdemo::kRedraw;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

struct Size {
  int cols, rows;
};

// Keys typed on both terminals, and when the one that keeps its size has taken them.
struct Step {
  std::string keys;
  std::function<bool(const PtySession&)> done;
};

struct ResizeCase {
  const char* name;
  std::vector<Step> reach;  // to the wait where the terminal shrinks
  Size to;                  // what it shrinks to
  std::vector<Step> small;  // typed while it is small
  std::vector<Step> after;  // typed once it is 80 by 25 again
};

void PrintTo(const ResizeCase& c, std::ostream* out) {
  *out << c.name;
}

Step row_is(std::string keys, int row, std::string text) {
  return {std::move(keys),
          [row, text](const PtySession& pty) { return pty.row_text(row) == text; }};
}

Step cursor_at(std::string keys, Position at) {
  return {std::move(keys), [at](const PtySession& pty) { return pty.cursor() == at; }};
}

Step menu(std::string keys, std::size_t pass) {
  return {std::move(keys), [pass](const PtySession& pty) {
            return menus_drawn(pty) >= pass && at_fresh_prompt(pty);
          }};
}

using Alike = Outcome (*)(const VtScreen&, const VtScreen&);

// Each step on the kept terminal first; then the resized one must show the same.
void type_on_both(PtySession& pty, PtySession& kept, const std::vector<Step>& steps, Alike alike) {
  for (const Step& step : steps) {
    SCOPED_TRACE("keys " + escaped(step.keys));
    kept.send(step.keys);
    ASSERT_TRUE(kept.wait_for("the step on the kept terminal", [&] { return step.done(kept); }));
    pty.send(step.keys);
    ASSERT_TRUE(pty.wait_for("the same on the resized one", [&] {
      return alike(pty.screen(), kept.screen());
    })) << alike(pty.screen(), kept.screen());
  }
}

// Resizes and waits for the redraw that follows, showing what `kept` shows.
testing::AssertionResult resize_and_redraw(PtySession& pty, const PtySession& kept, int cols,
                                           int rows, Alike alike) {
  const std::size_t mark = pty.bytes_received();
  pty.resize(cols, rows);
  auto drawn = pty.wait_for(
      "the screen drawn again at " + std::to_string(cols) + "x" + std::to_string(rows), [&] {
        return pty.output_since(mark).starts_with(kRedraw) && alike(pty.screen(), kept.screen());
      });
  if (!drawn) return drawn << alike(pty.screen(), kept.screen());
  return testing::AssertionSuccess();
}

const ResizeCase kCases[] = {
    {"AtTheMenu", {}, {60, 20}, {}, {menu("3\r", 2)}},
    {"HalfwayThroughATypedLine",
     {row_is("ab", kPromptRow, "ab")},
     {30, 8},
     {row_is("cd", kPromptRow, "abcd")},
     {row_is("ef", kPromptRow, "abcdef"), menu("\r", 2)}},
    {"InOption1sWait", {cursor_at("1\r", {1, 3})}, {60, 20}, {menu("k", 2)}, {menu("6\r", 3)}},
    // Shrunk at the first wait, grown again at the second.
    {"InOption7sWaits",
     {cursor_at("7\r", {42, 17})},
     {40, 15},
     {cursor_at("x", {49, 12})},
     {menu("y", 2)}},
    {"InOption8sNumbers",
     {row_is("8\r", kFirstOutputRow, "Please enter three numbers:")},
     {50, 12},
     {row_is("1 2", kFirstOutputRow + 1, "1 2")},
     {row_is(" 3\r", kFirstOutputRow + 2, "Their average is  2.00000000000000E+000"),
      menu("\r", 2)}},
    {"InReadKey",
     {row_is("9\r", kFirstOutputRow, "Press key")},
     {70, 13},
     {row_is("k", kFirstOutputRow + 1, "ReadKey: k")},
     {menu("\r", 2)}},
};

class Resized : public testing::TestWithParam<ResizeCase> {};

TEST_P(Resized, SmallerShowsTheModelClippedThenAllOfItAgain) {
  const ResizeCase& c = GetParam();
  PtySession pty({TERMDEMO_PATH}), kept({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  ASSERT_TRUE(wait_for_menu(kept));
  ASSERT_NO_FATAL_FAILURE(type_on_both(pty, kept, c.reach, looks_alike));

  const std::size_t shrunk = pty.bytes_received();
  ASSERT_TRUE(resize_and_redraw(pty, kept, c.to.cols, c.to.rows, shows_top_left_of));
  ASSERT_NO_FATAL_FAILURE(type_on_both(pty, kept, c.small, shows_top_left_of));
  pty.pump(milliseconds(50));
  EXPECT_TRUE(stays_within(pty.output_since(shrunk), c.to.cols, c.to.rows, 80, 25));

  ASSERT_TRUE(resize_and_redraw(pty, kept, 80, 25, looks_alike));
  pty.pump(milliseconds(50));
  const std::size_t pty_from = pty.bytes_received(), kept_from = kept.bytes_received();
  ASSERT_NO_FATAL_FAILURE(type_on_both(pty, kept, c.after, looks_alike));
  pty.pump(milliseconds(50));
  kept.pump(milliseconds(50));
  EXPECT_EQ(escaped(pty.output_since(pty_from)), escaped(kept.output_since(kept_from)));

  // Nothing left to do after the resizes: the wait costs nothing.
  const auto idle_from = pty.cpu_ticks();
  pty.pump(milliseconds(200));
  const auto idle_to = pty.cpu_ticks();
  ASSERT_TRUE(idle_from && idle_to);
  EXPECT_LE(*idle_to - *idle_from, 2) << "clock ticks used while waiting 200 ms";
  expect_ends_with_0(pty);
  expect_ends_with_0(kept);
}

INSTANTIATE_TEST_SUITE_P(Terminal, Resized, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu's rows hold the menu cut to the terminal's width, the prompt's row `echo`, the
// rows below are blank, and the cursor follows the echo.
bool at_prompt_with(const PtySession& pty, const std::string& echo) {
  const std::size_t width = static_cast<std::size_t>(pty.cols());
  for (std::size_t i = 0; i < termdemo::kMenu.size(); ++i) {
    if (pty.row_text(static_cast<int>(i) + 1) != termdemo::kMenu[i].substr(0, width)) return false;
  }
  for (int row = kFirstOutputRow; row <= pty.rows(); ++row) {
    if (!pty.row_text(row).empty()) return false;
  }
  return pty.row_text(kPromptRow) == echo &&
         pty.cursor() == Position{static_cast<int>(echo.size()) + 1, kPromptRow};
}

// Resized while start-up waits for the terminal's answer: the keys typed around it and the
// answer are all kept, in order, and the first menu is drawn for the size the terminal has.
TEST(ResizedAtStartUp, KeysAroundTheCursorQuestionAreKept) {
  PtyOptions options;
  options.hold_answers = true;
  PtySession pty({TERMDEMO_PATH}, options);
  ASSERT_TRUE(pty.wait_for("the cursor question", [&] { return pty.answer_held(); }));
  const std::string answer = pty.take_answers();
  pty.send("ab");
  pty.resize(60, 20);
  pty.send("cd");
  ASSERT_TRUE(pty.wait_for("the keys read", [&] { return pty.unread_input() == 0; }));
  pty.send(answer + "ef");
  ASSERT_TRUE(pty.wait_for("the menu cut to 60 columns, the keys echoed",
                           [&] { return at_prompt_with(pty, "abcdef"); }));
  pty.resize(80, 25);
  ASSERT_TRUE(pty.wait_for("the whole menu", [&] { return at_prompt_with(pty, "abcdef"); }));
  pty.send("\r");
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

// Resized while stopped, the signal goes to the job that has the foreground then: the
// continue that brings the program back reads the size again.
TEST(ResizedWhileStopped, TheContinueDrawsForTheSizeThen) {
  PtyOptions options;
  options.session_leader = false;
  PtySession pty({TERMDEMO_PATH}, options), kept({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  ASSERT_TRUE(wait_for_menu(kept));
  pty.kill(SIGTSTP);
  ASSERT_TRUE(pty.wait_for("the stop", [&] { return pty.process_state() == 'T'; }));
  ASSERT_TRUE(pty.move_to_background());
  const std::size_t mark = pty.bytes_received();
  pty.resize(50, 10);
  ASSERT_TRUE(pty.move_to_foreground());
  pty.kill(SIGCONT);
  ASSERT_TRUE(pty.wait_for("the screen drawn again at 50x10", [&] {
    return pty.output_since(mark).starts_with(kRedraw) &&
           shows_top_left_of(pty.screen(), kept.screen());
  })) << shows_top_left_of(pty.screen(), kept.screen());
  EXPECT_TRUE(stays_within(pty.output_since(mark), 50, 10, 80, 25));
  expect_ends_with_0(pty);
  expect_ends_with_0(kept);
}

}  // namespace
}  // namespace termtest

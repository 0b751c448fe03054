// termdemo and the curses menu on a pseudo-terminal: what each sends for its first screen,
// an echo and a menu pass; and what termdemo alone sends for its demonstrations' steps.
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "bench_util.hpp"
#include "figures.hpp"
#include "process_status.hpp"
#include "termdemo_screen.hpp"

namespace benchfigures {

using benchutil::fail;
using termtest::kFirstOutputRow;
using termtest::kPromptRow;
using termtest::Position;
using termtest::termdemo::at_fresh_prompt;
using termtest::termdemo::kMenu;

// Takes its figures from one session, in order: a mark is set just before the keys are sent, the
// wait returns when the screen shows the result, and the output since the mark is the figure. Both
// programs go through the same steps, so their figures can be compared.
MenuFigures menu_session(const std::vector<std::string>& command, const Settings& settings) {
  MenuFigures f;
  PtySession pty(command, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  // Zero marks the very beginning of the session, so whatever the program sends while starting
  // counts towards the first screen.
  const Mark start{0, 0};
  f.first_screen = since(pty, start);
  Mark at = mark(pty);
  pty.send("x");
  require(pty.wait_for(
              "the echo of x",
              [&] {
                // The cursor is tested as well as the text: one character typed from column 1
                // leaves it in column 2.
                return pty.row_text(kPromptRow) == "x" && pty.cursor() == Position{2, kPromptRow};
              }),
          "echo");
  f.echo = since(pty, at);
  at = mark(pty);
  pty.send("\r");
  wait_fresh_prompt(pty, "the second menu");
  f.pass = since(pty, at);
  f.idle_prompt = idle_cpu(pty, settings.idle_seconds);
  // Read before the session ends, while the pid still belongs to the running program.
  f.peak_rss_kib = benchproc::peak_rss_kib(pty.pid());
  end_with_0(pty);
  return f;
}

namespace {

void type_and_wait_echo(PtySession& pty, std::string_view keys, int row,
                        const std::string& row_text) {
  // Returns once the row shows exactly the expected text, so a mark taken afterwards leaves the
  // echo out of the next figure.
  pty.send(keys);
  require(pty.wait_for("the echo on row " + std::to_string(row),
                       [&] { return pty.row_text(row) == row_text; }),
          "echo");
}

void option_1(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  pty.send("1\r");
  require(
      pty.wait_for(
          "option 1's text",
          [&] {
            return pty.row_text(18).starts_with("Oops, Line 2") && pty.cursor() == Position{1, 3};
          }),
      "option 1");
  // Marked after option 1's text is complete, so the figure holds just what the key brings: the
  // next menu.
  const Mark at = mark(pty);
  pty.send("k");
  wait_next_menu(pty, at, "the menu after option 1");
  f.option1_key = since(pty, at);
  end_with_0(pty);
}

// Option 7 from Enter on, and how its window scrolls on 80 by 24, where it stays.
void run_option_7(PtySession& pty, Output steps[3],
                  const std::function<bool(const Mark&)>& menu_back) {
  type_and_wait_echo(pty, "7", kPromptRow, "7");
  // The echo of the 7 is already on the screen, so the first step counts from Enter alone.
  Mark at = mark(pty);
  pty.send("\r");
  require(pty.wait_for("option 7's first prompt",
                       [&] {
                         return pty.cursor() == Position{42, 17};
                       }),
          "option 7");
  steps[0] = since(pty, at);
  at = mark(pty);
  pty.send("a");
  require(pty.wait_for("option 7's second prompt",
                       [&] {
                         return pty.cursor() == Position{49, 12};
                       }),
          "option 7");
  steps[1] = since(pty, at);
  at = mark(pty);
  pty.send("b");
  // The caller decides what a returned menu looks like, since on 25 rows it is awaited at the
  // usual prompt and on 24 rows inside the window.
  require(pty.wait_for("the menu after option 7", [&] { return menu_back(at); }), "option 7");
  steps[2] = since(pty, at);
}

void option_7(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  run_option_7(pty, f.option7, [&](const Mark& from) {
    // The first menu's text is still in the session's output, so the search covers only the bytes
    // since the last key; the prompt test then waits for the menu to be finished.
    return pty.output_since(from.bytes).find(kMenu.front()) != std::string::npos &&
           at_fresh_prompt(pty);
  });
  end_with_0(pty);
}

void window_scroll(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 24));
  wait_fresh_prompt(pty, "the first menu");
  Output ignored[3];
  // The window stays: the next menu is drawn in it, its prompt on the window's bottom row.
  run_option_7(pty, ignored, [&](const Mark& from) { return menu_in_window_since(pty, from); });
  // 20 keys fill the bottom row up to the window's right column; the 21st wraps there.
  pty.send(std::string(20, 'w'));
  require(pty.wait_for("the bottom row filled",
                       [&] {
                         // The prompt starts in column 30, so 20 characters take columns 30 to 49
                         // and leave the cursor in column 50, still on the same row.
                         return pty.cursor() == Position{50, 20};
                       }),
          "filling the window's bottom row");
  const Mark at = mark(pty);
  pty.send("x");
  require(
      pty.wait_for("the window scrolled",
                   [&] {
                     // The x lands in column 50, its row moves up from 20 to 19, and the cursor
                     // returns to the window's left column. Only the row's end is compared,
                     // because other text may stand to the left.
                     return pty.cursor() == Position{30, 20} && pty.row_text(19).ends_with("wwwwx");
                   }),
      "the scroll");
  f.scroll = since(pty, at);
  // Cells it changes, by libvterm's account, on a screen that already shows what came before.
  termtest::VtScreen damage(80, 24);
  // The order matters: the earlier output is fed first, then marking begins, then the scroll's
  // bytes follow. Marking sooner would count cells that the menus and option 7 had drawn.
  damage.feed(std::string_view(pty.output()).substr(0, at.bytes));
  damage.mark_changed_cells();
  damage.feed(f.scroll.data);
  std::tie(f.scroll_inside, f.scroll_outside) = damage.changed_inside_outside(30, 10, 50, 20);
  const Mark before_enter = mark(pty);
  // Ends the line of typed characters, so that the closing 0 is typed at a new prompt and not
  // appended to them.
  pty.send("\r");
  require(pty.wait_for("the menu in the window",
                       [&] { return menu_in_window_since(pty, before_enter); }),
          "the menu after the scroll");
  end_with_0(pty);
}

void colour_pass_and_readkey(TermdemoFigures& f, const Settings& settings) {
  PtySession pty({settings.termdemo}, terminal(80, 25));
  wait_fresh_prompt(pty, "the first menu");
  // Option 5 leaves light blue in force; its menu comes in the same write.
  const Mark before_5 = mark(pty);
  pty.send("5\r");
  wait_next_menu(pty, before_5, "the menu after option 5");
  type_and_wait_echo(pty, "x", kPromptRow, "x");
  const Mark at = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, at, "the pass in colour");
  f.colour_pass = since(pty, at);
  // Guards the figure just taken: had the colour not been in force, the pass would have been
  // measured in other colours. Attribute 9 is colour 1 with the bright bit, 8 + 1; just the
  // foreground is compared, so the character passed does not matter.
  if (pty.cell(1, 1).fg != termtest::shown_as('0', 9).fg) fail("the menu is not light blue");

  pty.send("9\r");
  require(pty.wait_for("ReadKey's prompt",
                       [&] {
                         return pty.row_text(kFirstOutputRow) == "Press key" &&
                                pty.cursor() == Position{1, kFirstOutputRow + 1};
                       }),
          "option 9");
  // Measured while the program waits inside ReadKey, as a counterpart to the idle time at the menu
  // prompt.
  f.idle_readkey = idle_cpu(pty, settings.idle_seconds);
  pty.send("k");
  // No Enter follows the k, since ReadKey takes a single key; the Enter sent after the answer is
  // what brings the menu back.
  require(pty.wait_for("ReadKey's answer",
                       [&] { return pty.row_text(kFirstOutputRow + 1) == "ReadKey: k"; }),
          "option 9");
  const Mark before_enter = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, before_enter, "the menu after option 9");
  end_with_0(pty);
}

}  // namespace

// The four parts fill separate fields and start a program of their own, so a colour or window left
// behind by one cannot alter the figures of the next.
TermdemoFigures termdemo_alone(const Settings& settings) {
  TermdemoFigures f;
  option_1(f, settings);
  option_7(f, settings);
  window_scroll(f, settings);
  colour_pass_and_readkey(f, settings);
  return f;
}

}  // namespace benchfigures

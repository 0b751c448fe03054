// A 127 handed back by the key decoder (Alt+Backspace in many terminals sends Escape
// then 127) is an ordinary character of the line, not the erase key.
#include <string>

#include "pty_harness.hpp"

namespace termtest {
namespace {

using termdemo::expect_ends_with_0;
using termdemo::menus_drawn;
using termdemo::wait_for_menu;

TEST(MenuHandedBack, EscapeThen127AfterAChoiceMatchesNoChoice) {
  PtySession pty({TERMDEMO_PATH});
  ASSERT_TRUE(wait_for_menu(pty));
  // Choice 1 would write its lines and wait for a key; no choice brings the menu back.
  pty.send("12\x1b\x7f");
  pty.send("\r");
  ASSERT_TRUE(pty.wait_for("the menu again, or choice 1", [&] {
    return menus_drawn(pty) == 2 || pty.output().find("Line 1") != std::string::npos;
  }));
  EXPECT_EQ(pty.output().find("Line 1"), std::string::npos) << pty.screen_dump();
  ASSERT_TRUE(wait_for_menu(pty, 2));
  expect_ends_with_0(pty);
}

}  // namespace
}  // namespace termtest

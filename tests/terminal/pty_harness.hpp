#pragma once
// The terminal tests' harness: the framework-free pty session, screen checks and what
// termdemo draws, with the few helpers that assert through GoogleTest themselves.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "pty_session.hpp"
#include "screen_checks.hpp"
#include "termdemo_screen.hpp"

namespace termtest {

// Expects ends_as(pty, status): the program's end, as describe_status words it.
void expect_exit(PtySession& pty, std::string_view status);

namespace termdemo {

// Types `keys` (by default the line "0") and expects the program to end with status 0.
void expect_ends_with_0(PtySession& pty, std::string_view keys = "0\r");

// A routine's final line read: `typed` joins the echo on `row` after `before`, the menu
// comes back only with Enter, and "0" then ends the program.
void expect_line_discarded_then_menu(PtySession& pty, int row, const std::string& before,
                                     const std::string& typed);

// Waits for the `n`th clear of the whole screen after output position `mark`, and gives
// the screen as it was just before it: what a routine showed before the menu came back.
std::unique_ptr<VtScreen> before_clear(PtySession& pty, std::size_t mark, int n = 1);

}  // namespace termdemo

}  // namespace termtest

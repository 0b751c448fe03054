#pragma once
// Checks of what a terminal shows: cells, rows, two screens alike, output that stays
// within a smaller terminal. No test framework, as pty_session.hpp.
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.hpp"

namespace termtest {

// Same character and rendition; the failure says how they differ.
Outcome same(const Cell& got, const Cell& want);

// Rows `from` onwards hold `rows`, blanks at their ends aside.
Outcome rows_are(const VtScreen& screen, int from, const std::vector<std::string>& rows);

// The two screens look the same to the user: the same characters, the same background
// in every cell, the same colour, bold and blink where there is a character, the cursor
// in the same place. (A blank's foreground shows nothing, and terminals keep differing
// ones for erased and written blanks.)
Outcome looks_alike(const VtScreen& got, const VtScreen& want);
// `got`, no larger than `want`, shows its top-left as looks_alike would see it, and the
// cursor where `want` has it or at the nearest cell `got` has.
Outcome shows_top_left_of(const VtScreen& got, const VtScreen& want);
// `p`, or the nearest cell `screen` has.
Position nearest_cell(const VtScreen& screen, Position p);

// `bytes`, which begin with a redraw of the whole screen, reach no cell beyond `cols` by
// `rows`. Fed to a terminal of that size and to one of `big_cols` by `big_rows`, they
// leave the same cells and cursor in the small one's area and only blanks beyond it on
// the big one (in colour where an erase of the whole screen or a row move coloured whole
// rows): a byte past the last column wraps on the one and not on the other, a line feed
// on the last row scrolls the one and not the other, a move past the edge stops there on
// the one only.
Outcome stays_within(std::string_view bytes, int cols, int rows, int big_cols, int big_rows);

}  // namespace termtest

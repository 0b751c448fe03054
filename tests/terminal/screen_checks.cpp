/*
 * Compares terminal screens cell by cell and stops at the first difference, returning a failure
 * whose text gives the place and, for most checks, a dump of the rows. The two
 * screen-against-screen checks share one walk over the cells and differ in the sizes they accept
 * and where they expect the cursor. The check on raw output needs no reference screen: it replays
 * the same bytes on two new terminals of different size and compares those.
 */
#include "screen_checks.hpp"

#include <algorithm>

#include "termdemo_screen.hpp"

namespace termtest {

Outcome same(const Cell& got, const Cell& want) {
  if (got.ch == want.ch && got.fg == want.fg && got.bg == want.bg && got.bold == want.bold &&
      got.blink == want.blink) {
    return Outcome::success();
  }
  return Outcome::failure() << "got '" << static_cast<char>(got.ch) << "' fg " << got.fg << " bg "
                            << got.bg << (got.bold ? " bold" : "") << (got.blink ? " blink" : "")
                            << ", want fg " << want.fg << " bg " << want.bg
                            << (want.bold ? " bold" : "") << (want.blink ? " blink" : "");
}

Outcome rows_are(const VtScreen& screen, int from, const std::vector<std::string>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int row = from + static_cast<int>(i);
    std::string want = rows[i];
    // For a row of blanks or an empty one the search gives npos, and npos + 1 wraps to 0, so the
    // whole string is erased. "ab  " finds index 1 and is cut from 2, leaving "ab".
    want.erase(want.find_last_not_of(' ') + 1);
    if (screen.row_text(row) != want) {
      return Outcome::failure() << "row " << row << " is \"" << screen.row_text(row)
                                << "\", want \"" << want << "\"\n"
                                << screen.rows_dump();
    }
  }
  return Outcome::success();
}

namespace {

// The cells of `got` look like those of `want` in the same places.
Outcome cells_alike(const VtScreen& got, const VtScreen& want) {
  for (int row = 1; row <= got.rows(); ++row) {
    for (int col = 1; col <= got.cols(); ++col) {
      Cell a = got.cell(col, row);
      const Cell b = want.cell(col, row);
      // Only where both are blank are foreground, bold and blink taken over from `want`; the
      // background is left alone, so a difference there still fails.
      if (b.ch == U' ' && a.ch == U' ') {
        a.fg = b.fg;
        a.bold = b.bold;
        a.blink = b.blink;
      }
      if (auto same_cell = same(a, b); !same_cell) {
        return same_cell << " at column " << col << ", row " << row << "\ngot:\n"
                         << got.rows_dump() << "want:\n"
                         << want.rows_dump();
      }
    }
  }
  return Outcome::success();
}

}  // namespace

Outcome looks_alike(const VtScreen& got, const VtScreen& want) {
  if (got.cols() != want.cols() || got.rows() != want.rows()) {
    return Outcome::failure() << "sizes differ";
  }
  if (auto cells = cells_alike(got, want); !cells) return cells;
  if (got.cursor() != want.cursor()) {
    return Outcome::failure() << "cursor at " << got.cursor() << ", want " << want.cursor();
  }
  return Outcome::success();
}

Outcome shows_top_left_of(const VtScreen& got, const VtScreen& want) {
  if (got.cols() > want.cols() || got.rows() > want.rows()) {
    return Outcome::failure() << "larger than what it should show";
  }
  if (auto cells = cells_alike(got, want); !cells) return cells;
  // With `want`'s cursor at column 42, row 17 and `got` 40 by 15, the cursor must be at column 40,
  // row 15.
  const Position nearest = nearest_cell(got, want.cursor());
  if (got.cursor() != nearest) {
    return Outcome::failure() << "cursor at " << got.cursor() << ", want " << nearest;
  }
  return Outcome::success();
}

// Limits only the upper side: columns and rows count from 1, and `p` is expected to be at least
// that.
Position nearest_cell(const VtScreen& screen, Position p) {
  return Position{std::min(p.col, screen.cols()), std::min(p.row, screen.rows())};
}

namespace {

// Any colours: an erase of the whole screen or a row move colours whole rows.
Outcome blank(const Cell& cell) {
  if (cell.ch == U' ') return Outcome::success();
  return Outcome::failure() << "got '" << static_cast<char>(cell.ch) << "'";
}

}  // namespace

Outcome stays_within(std::string_view bytes, int cols, int rows, int big_cols, int big_rows) {
  // Both terminals below start new, so the bytes must not build on anything drawn earlier.
  if (!bytes.starts_with(termdemo::kRedraw)) {
    return Outcome::failure() << "no redraw first: " << escaped(bytes.substr(0, 40));
  }
  VtScreen small(cols, rows), big(big_cols, big_rows);
  small.feed(bytes);
  big.feed(bytes);
  for (int row = 1; row <= big_rows; ++row) {
    for (int col = 1; col <= big_cols; ++col) {
      const Cell got = big.cell(col, row);
      const bool inside = col <= cols && row <= rows;
      // Inside the small area the match is exact, even a blank's foreground, since both got the
      // same bytes.
      auto same_cell = inside ? same(got, small.cell(col, row)) : blank(got);
      if (!same_cell) {
        return same_cell << " at column " << col << ", row " << row << " of the big one\nsmall:\n"
                         << small.rows_dump() << "big:\n"
                         << big.rows_dump();
      }
    }
  }
  // Catches a move past the edge with nothing written after it, which leaves every cell alike.
  if (small.cursor() != big.cursor()) {
    return Outcome::failure() << "cursor at " << small.cursor() << " on the small one, "
                              << big.cursor() << " on the big";
  }
  return Outcome::success();
}

}  // namespace termtest

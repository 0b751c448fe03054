// Draws termdemo's screens as SVG images for the README: each demonstration is driven on a
// pseudo-terminal read back through libvterm, and the cells it shows are written out, so
// the pictures stay what the program really draws.
// Usage: screenshot TERMDEMO OUTDIR
#include <array>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pty_session.hpp"
#include "termdemo_screen.hpp"

namespace {

using termtest::Cell;
using termtest::kFirstOutputRow;
using termtest::kPromptRow;
using termtest::Position;
using termtest::PtySession;
using termtest::VtScreen;

// Columns and rows count from 1 here, so a cell's top left corner is at ((col - 1) * 9, (row - 1)
// * 18): column 3 of row 2 starts at x 18, y 18.
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;
// Distance from the top of a cell down to its text baseline; text in row 2 sits at y 18 + 14 = 32,
// which leaves 4 units for descenders.
constexpr int kBaseline = 14;
constexpr int kFontSize = 15;
// Limit handed to each wait separately, not to a scene as a whole.
constexpr std::chrono::milliseconds kPatience{60000};

// A fixed 16-colour palette in the terminal's order (0 black, 1 red, 2 green, 3 yellow
// shown as brown, 4 blue, 5 magenta, 6 cyan, 7 white), normal then bright.
constexpr std::array<std::string_view, 16> kPalette = {
    "#000000", "#aa0000", "#00aa00", "#aa5500", "#0000aa", "#aa00aa", "#00aaaa", "#aaaaaa",
    "#555555", "#ff5555", "#55ff55", "#ffff55", "#5555ff", "#ff55ff", "#55ffff", "#ffffff",
};
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// Bold shows as the bright colour, as most terminals draw it.
std::string_view foreground(const Cell& cell) {
  // The range check comes before the bold shift, so bold text in an out-of-range colour becomes 7
  // + 8 = 15. Indexes 8 to 15 are not shifted again, which keeps the lookup inside the palette.
  int index = cell.fg >= 0 && cell.fg < 16 ? cell.fg : kDefaultForeground;
  if (cell.bold && index < 8) index += 8;
  return kPalette[static_cast<std::size_t>(index)];
}

std::string_view background(const Cell& cell) {
  const int index = cell.bg >= 0 && cell.bg < 16 ? cell.bg : kDefaultBackground;
  return kPalette[static_cast<std::size_t>(index)];
}

// Whatever is not printable ASCII goes out as a numeric reference, such as &#x2500; for U+2500, so
// the text stays plain ASCII. Quotes are left alone, so the result suits element content but not
// attribute values.
void append_escaped(std::string& out, char32_t ch) {
  switch (ch) {
    case U'&':
      out += "&amp;";
      return;
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    default:
      break;
  }
  if (ch >= 32 && ch < 127) {
    out += static_cast<char>(ch);
  } else {
    // The longest reference is 3 + 8 hex digits + 1 and the terminating null, 13 bytes.
    char ref[16];
    std::snprintf(ref, sizeof ref, "&#x%X;", static_cast<unsigned>(ch));
    out += ref;
  }
}

// What must match for neighbouring characters to share one text element. The cell's background is
// left out because it is drawn separately as rectangles.
struct TextStyle {
  std::string_view colour;
  bool bold = false;
  bool blink = false;
  bool operator==(const TextStyle&) const = default;
};

TextStyle text_style(const Cell& cell) {
  return {foreground(cell), cell.bold, cell.blink};
}

// One row's characters as runs of one style; blanks join the run they stand in and are
// trimmed from its end.
void write_text_row(std::ostringstream& svg, const VtScreen& screen, int row) {
  int start = 0;
  TextStyle style;
  std::string text;
  // Zero also means that no run is open.
  int length = 0;  // cells up to the last non-blank one
  // Writes the open run but does not reset it; the caller sets length to 0 before starting
  // another. Blanks still pending are not written, which is what trims the end.
  const auto flush = [&] {
    if (length == 0) return;
    svg << "<text x=\"" << (start - 1) * kCellWidth << "\" y=\""
        << (row - 1) * kCellHeight + kBaseline << "\" fill=\"" << style.colour << "\"";
    if (style.bold || style.blink) {
      svg << " class=\"" << (style.bold ? "b" : "") << (style.bold && style.blink ? " " : "")
          << (style.blink ? "k" : "") << "\"";
    }
    // textLength holds the run to the cell grid whatever the viewer's monospace font measures;
    // without it, characters could drift away from their backgrounds. A run of 4 cells gets 36.
    svg << " textLength=\"" << length * kCellWidth << "\">" << text << "</text>\n";
  };
  std::string pending_blanks;
  for (int col = 1; col <= screen.cols(); ++col) {
    const Cell cell = screen.cell(col, row);
    // Only the character is looked at, so a blank of another colour does not end a run. Blanks
    // before the first character are dropped, since the run's x position accounts for them.
    if (cell.ch == U' ') {
      if (length > 0) pending_blanks += ' ';
      continue;
    }
    const TextStyle here = text_style(cell);
    if (length > 0 && !(here == style)) {
      flush();
      length = 0;
    }
    if (length == 0) {
      start = col;
      style = here;
      text.clear();
      // Blanks between two styles belong to neither run; left here, they would push the new run's
      // text to the right of its start column.
      pending_blanks.clear();
    }
    text += pending_blanks;
    pending_blanks.clear();
    append_escaped(text, cell.ch);
    // Counted in cells, not from text.size(), because an escaped character takes several bytes:
    // "&lt;" is still one cell.
    length = col - start + 1;
  }
  flush();
}

// Merges neighbouring cells of equal background into one rectangle. The default colour is skipped
// because to_svg has already filled the whole picture with it.
void write_background_row(std::ostringstream& svg, const VtScreen& screen, int row) {
  const std::string_view plain = kPalette[kDefaultBackground];
  int col = 1;
  while (col <= screen.cols()) {
    const std::string_view colour = background(screen.cell(col, row));
    // One past the last cell of the run: columns 5 to 8 in one colour give col 5 and end 9, so x
    // 36 and width 36.
    int end = col + 1;
    while (end <= screen.cols() && background(screen.cell(end, row)) == colour) ++end;
    if (colour != plain) {
      svg << "<rect x=\"" << (col - 1) * kCellWidth << "\" y=\"" << (row - 1) * kCellHeight
          << "\" width=\"" << (end - col) * kCellWidth << "\" height=\"" << kCellHeight
          << "\" fill=\"" << colour << "\"/>\n";
    }
    col = end;
  }
}

// The title goes into the markup unescaped, so it must not contain & or <.
std::string to_svg(const VtScreen& screen, std::string_view title, bool with_cursor) {
  const int width = screen.cols() * kCellWidth;
  const int height = screen.rows() * kCellHeight;
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height
      << "\" font-family=\"monospace\" font-size=\"" << kFontSize << "\" xml:space=\"preserve\">\n"
      << "<title>" << title << "</title>\n"
      << "<style>text{white-space:pre}.b{font-weight:bold}"
         ".k{animation:k 1s step-end infinite}@keyframes k{50%{opacity:0}}</style>\n"
      << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\""
      << kPalette[kDefaultBackground] << "\"/>\n";
  // SVG paints in document order, so the backgrounds must come before the text or they would cover
  // it.
  for (int row = 1; row <= screen.rows(); ++row) write_background_row(svg, screen, row);
  for (int row = 1; row <= screen.rows(); ++row) write_text_row(svg, screen, row);
  if (with_cursor) {
    // An underline in the colour of its cell's text.
    const Position cursor = screen.cursor();
    svg << "<rect x=\"" << (cursor.col - 1) * kCellWidth << "\" y=\""
        << cursor.row * kCellHeight - 2 << "\" width=\"" << kCellWidth << "\" height=\"2\" fill=\""
        << foreground(screen.cell(cursor.col, cursor.row)) << "\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

struct Failure : std::exception {
  explicit Failure(std::string text) : what_(std::move(text)) {}
  const char* what() const noexcept override { return what_.c_str(); }
  std::string what_;
};

void require(const termtest::Outcome& result) {
  if (!result) throw Failure(result.message());
}

// Throws Failure if the wait does not succeed, so code after a call can rely on the condition
// having been met.
void wait_until(PtySession& pty, std::string_view what, const std::function<bool()>& done) {
  require(pty.wait_for(what, done, kPatience));
}

// Asks for exactly one menu, so it fits only a newly started session.
void wait_for_first_menu(PtySession& pty) {
  wait_until(pty, "the first menu", [&] {
    return termtest::termdemo::menus_drawn(pty) == 1 && termtest::termdemo::at_fresh_prompt(pty);
  });
}

// The whole screen as it is now.
std::unique_ptr<VtScreen> now(const PtySession& pty) {
  // The result is a screen of its own, which lets option 7 keep its first picture while the
  // session goes on to the second.
  return pty.replay(pty.bytes_received());
}

// A routine that does not wait is cleared by the next menu at once: its screen is the one
// just before that clear.
std::unique_ptr<VtScreen> before_next_clear(PtySession& pty, std::size_t mark) {
  // The ANSI sequence that erases the whole display.
  constexpr std::string_view kClear = "\x1b[2J";
  wait_until(pty, "the next menu's clear",
             [&] { return pty.output_since(mark).find(kClear) != std::string::npos; });
  // Searching from mark skips clears sent before it. The offset found is that of the escape byte,
  // so the replay stops just short of the clear.
  return pty.replay(pty.output().find(kClear, mark));
}

struct Shot {
  // Becomes the file name: "option-7" is written to option-7.svg.
  std::string name;
  std::string title;
  std::unique_ptr<VtScreen> screen;
  // Only where the program waits: in the middle of its output the terminal's cursor need
  // not stand where the program's does yet.
  bool waiting = true;
};

using Scene = std::function<std::vector<Shot>(PtySession&)>;

std::vector<Shot> one(std::string name, std::string title, std::unique_ptr<VtScreen> screen,
                      bool waiting = true) {
  // Shot owns its screen through a unique_ptr and cannot be copied, which rules out returning a
  // braced list of shots.
  std::vector<Shot> shots;
  shots.push_back({std::move(name), std::move(title), std::move(screen), waiting});
  return shots;
}

// Options 2 to 6 return at once.
Scene returning(std::string digit) {
  // The digit is captured by value because the scene is kept in kScenes long after this call has
  // returned.
  return [digit](PtySession& pty) {
    wait_for_first_menu(pty);
    const std::size_t mark = termtest::termdemo::choose(pty, digit);
    return one("option-" + digit, "termdemo: option " + digit, before_next_clear(pty, mark), false);
  };
}

const std::vector<Scene> kScenes = {
    [](PtySession& pty) {
      wait_for_first_menu(pty);
      return one("menu", "termdemo: the menu", now(pty));
    },
    [](PtySession& pty) {
      wait_for_first_menu(pty);
      const std::size_t mark = termtest::termdemo::choose(pty, "1");
      // Both the text and the cursor must be in place before the key is sent; the cursor is at
      // column 1 of row 3, the text in row 18.
      wait_until(pty, "option 1 waiting for its key", [&] {
        return pty.cursor() == Position{1, 3} && pty.row_text(18).starts_with("Oops");
      });
      pty.send("k");
      return one("option-1", "termdemo: option 1 after the row is deleted",
                 before_next_clear(pty, mark), false);
    },
    returning("2"),
    returning("3"),
    returning("4"),
    returning("5"),
    returning("6"),
    [](PtySession& pty) {
      wait_for_first_menu(pty);
      termtest::termdemo::choose(pty, "7");
      wait_until(pty, "option 7's first prompt", [&] { return pty.cursor() == Position{42, 17}; });
      // Taken before the key is sent, as that key leads on to the cleared window.
      std::vector<Shot> shots = one("option-7", "termdemo: option 7, text in the window", now(pty));
      pty.send("k");
      // This position differs from the first prompt's, so the wait cannot be met by the state
      // before the key.
      wait_until(pty, "option 7's second prompt", [&] { return pty.cursor() == Position{49, 12}; });
      shots.push_back({"option-7-cleared", "termdemo: option 7, the window cleared", now(pty)});
      return shots;
    },
    [](PtySession& pty) {
      wait_for_first_menu(pty);
      termtest::termdemo::choose(pty, "8");
      wait_until(pty, "option 8's prompt", [&] {
        return pty.row_text(kFirstOutputRow) == "Please enter three numbers:" &&
               pty.cursor() == Position{1, kFirstOutputRow + 1};
      });
      pty.send("1 2 3\r");
      wait_until(pty, "option 8's result", [&] {
        return pty.row_text(kFirstOutputRow + 2).starts_with("Their average is") &&
               pty.cursor() == Position{1, kFirstOutputRow + 3};
      });
      return one("option-8", "termdemo: option 8 after 1 2 3", now(pty));
    },
    [](PtySession& pty) {
      wait_for_first_menu(pty);
      termtest::termdemo::choose(pty, "9");
      wait_until(pty, "option 9's prompt", [&] {
        return pty.row_text(kFirstOutputRow) == "Press key" &&
               pty.cursor() == Position{1, kFirstOutputRow + 1};
      });
      pty.send("a");
      wait_until(pty, "option 9 showing the key", [&] {
        return pty.row_text(kFirstOutputRow + 1) == "ReadKey: a" &&
               pty.cursor() == Position{1, kFirstOutputRow + 2};
      });
      return one("option-9", "termdemo: option 9 after the key a", now(pty));
    },
};

void write_file(const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  // Closing flushes the buffer, so an error that shows up only then, such as a full disk, is
  // caught by the test below, as is a failed open.
  out.close();
  if (!out) throw Failure("cannot write " + path);
}

}  // namespace

// Returns 2 for wrong usage and 1 for the first failure, which ends the run and leaves the
// pictures already written. OUTDIR must exist, since opening a file does not create directories.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TERMDEMO OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string program = argv[1];
  const std::string outdir = argv[2];
  try {
    for (const Scene& scene : kScenes) {
      // Each scene starts afresh, so it shows the program's first colours and window.
      PtySession pty({program});
      // The scene runs to its end before its first file is written, so one that fails halfway
      // writes none of its shots.
      for (const Shot& shot : scene(pty)) {
        write_file(outdir + "/" + shot.name + ".svg",
                   to_svg(*shot.screen, shot.title, shot.waiting));
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "screenshot: %s\n", e.what());
    return 1;
  }
  return 0;
}

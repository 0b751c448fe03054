/*
 * Turns the bench's JSON figures into aligned Markdown tables. Each table function first looks for
 * the part it needs and returns an empty string without it, then builds dotted paths, fills a
 * Table row by row and returns its text. The helpers ending in _at take the JSON and a path and
 * give a number or a finished cell, so the row code holds labels and paths but little arithmetic.
 * Nothing is kept between calls, and the JSON is only read.
 */
#include "tables.hpp"

#include <algorithm>
#include <cstdio>

#include "names.hpp"

namespace benchreport {

using benchjson::Value;
using benchnames::kCurses;
using benchnames::kNormal;
using benchstats::describe;
using benchstats::fixed;

void Table::row(std::vector<std::string> cells) {
  // Short rows are padded with empty cells to the header's width and longer ones are cut, so
  // text() can index w by any row's columns. Callers use this for rows that have no ratio to show.
  cells.resize(rows_.front().size());
  rows_.push_back(std::move(cells));
}

std::string Table::text() const {
  // Widths must be known before the first line is written, so all rows are measured first. They
  // count bytes, as the printf field width does too.
  std::vector<std::size_t> w(rows_.front().size(), 0);
  for (const auto& r : rows_) {
    for (std::size_t i = 0; i < r.size(); ++i) w[i] = std::max(w[i], r[i].size());
  }
  std::string out;
  char cell[512];
  for (const auto& r : rows_) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      std::snprintf(cell, sizeof cell, i == 0 ? "| %-*s " : "| %*s ", static_cast<int>(w[i]),
                    r[i].c_str());
      out += cell;
    }
    out += "|\n";
    // Compares addresses, so that only the header is followed by the rule, even if a later row has
    // the same text.
    if (&r != &rows_.front()) continue;
    for (std::size_t i = 0; i < r.size(); ++i) {
      out += '|';
      // A cell takes w + 2 characters with its blanks, so w + 1 dashes and one last sign line up
      // with it: for w = 5, six dashes and a ':'. The colon aligns the column to the right in
      // Markdown.
      out.append(w[i] + 1, '-');
      out += i == 0 ? '-' : ':';
    }
    out += "|\n";
  }
  return out + "\n";
}

double number_at(const Value& v, const std::string& path) {
  const Value* at = v.at_path(path);
  // A value of another kind also reads as 0, since number() gives nothing for it.
  return at != nullptr ? at->number().value_or(0) : 0;
}

benchstats::Spread spread_at(const Value& v, const std::string& path) {
  return {number_at(v, path + ".median"), number_at(v, path + ".first_quartile"),
          number_at(v, path + ".third_quartile"), static_cast<int>(number_at(v, path + ".runs"))};
}

namespace {

std::string whole(double value) {
  // The cast drops the fraction: 1536.9 prints as 1536.
  return std::to_string(static_cast<long>(value));
}

std::string whole_at(const Value& v, const std::string& path) {
  return whole(number_at(v, path));
}

std::string ratio(double ours, double theirs) {
  // Nothing against nothing counts as equal; a figure over zero has no ratio, so a dash stands for
  // it.
  if (theirs == 0) return ours == 0 ? "1.00" : "-";
  return fixed(ours / theirs);
}

std::string ratio_at(const Value& v, const std::string& ours, const std::string& theirs) {
  return ratio(number_at(v, ours), number_at(v, theirs));
}

// With no figures under the path this prints "0.00 (0.00-0.00)" at the default two decimals.
std::string spread_text(const Value& v, const std::string& path, int decimals = 2) {
  return describe(spread_at(v, path), decimals);
}

// Shows the least, not the program's own bytes, with the excess in percent: 490 bytes over a least
// of 400 give "400 (+22.5%)".
std::string over_least(double bytes, double least) {
  return whole(least) + " (+" + fixed(100.0 * (bytes - least) / least, 1) + "%)";
}

// The programs of one part, in the order measured: the members that are objects.
std::vector<std::string> programs_in(const Value* part) {
  std::vector<std::string> names;
  if (part == nullptr) return names;
  for (const auto& [name, value] : part->members()) {
    // Plain figures such as plain_text.passes stand beside the programs in the same object; the
    // test for an object leaves them out.
    if (value.kind() == Value::Kind::kObject) names.push_back(name);
  }
  return names;
}

// ours and theirs are paths to a program without a final dot; both() adds the dot and the figure's
// name for each side.
void add_pass_rows(Table& t, const Value& p, const std::string& ours, const std::string& theirs) {
  const auto both = [&](const std::string& what) {
    return std::pair{ours + "." + what, theirs + "." + what};
  };
  for (const auto& [label, key] :
       {std::pair{"first screen (start to complete menu)", "first_screen"},
        std::pair{"echo of one typed key", "echo_of_one_key"}}) {
    const auto [a, b] = both(key);
    t.row({label, bytes_writes_at(p, a), bytes_writes_at(p, b),
           ratio_at(p, a + ".bytes", b + ".bytes")});
  }
  const auto [bytes_a, bytes_b] = both("menu_pass.bytes");
  t.row({"menu pass: bytes (Enter to complete menu)", whole_at(p, bytes_a), whole_at(p, bytes_b),
         ratio_at(p, bytes_a, bytes_b)});
  const auto [writes_a, writes_b] = both("menu_pass.writes");
  t.row({"menu pass: write calls", whole_at(p, writes_a), whole_at(p, writes_b),
         ratio_at(p, writes_a, writes_b)});
  const auto controls = [&](const std::string& program) {
    return whole_at(p, program + ".menu_pass_sgr") + " / " +
           whole_at(p, program + ".menu_pass_moves") + " / " +
           whole_at(p, program + ".menu_pass_other");
  };
  // Three counts share a cell, so there's no single ratio; row() fills the fourth column with an
  // empty cell.
  t.row({"menu pass: SGR / cursor moves / other sequences", controls(ours), controls(theirs)});
  // The least includes the echo of Enter, as the pass itself is counted from Enter to the complete
  // menu.
  const double least =
      number_at(p, "least_menu_pass.texts") + number_at(p, "least_menu_pass.line_ends") +
      number_at(p, "least_menu_pass.clear") + number_at(p, "least_menu_pass.enter_echo");
  t.row({"menu pass: least possible (" + whole_at(p, "least_menu_pass.texts") + " text + " +
             whole_at(p, "least_menu_pass.line_ends") + " CR LF + " +
             whole_at(p, "least_menu_pass.clear") + " clear)",
         over_least(number_at(p, bytes_a), least), over_least(number_at(p, bytes_b), least)});
}

// Here td ends in a dot, unlike the prefixes of add_pass_rows, so names are appended directly.
void add_resize_rows(Table& t, const Value& p, const std::string& td) {
  t.row({"screen drawn again at the menu, after a continue",
         bytes_writes_at(p, td + "redraw_after_continue")});
  t.row({"  after a resize to 60x20 / back to 80x25",
         bytes_writes_at(p, td + "redraw_after_resize_to_60x20") + " / " +
             bytes_writes_at(p, td + "redraw_after_resize_to_80x25")});
  const std::string storm = td + "resize_storm.";
  t.row({whole_at(p, storm + "resizes") + " resizes in " +
             fixed(number_at(p, storm + "sent_in_ms"), 0) + " ms at the menu: CPU ms / wake-ups",
         cpu_at(p, storm + "cpu")});
  t.row(
      {"  redraws / bytes", whole_at(p, storm + "redraws") + " / " + whole_at(p, storm + "bytes")});
  t.row({"silent terminal resized every 20 ms: to the first menu (ms)",
         fixed(number_at(p, td + "silent_terminal_resized_every_20ms_first_menu_ms"))});
  // A missing or non-boolean flag reads as "NO", so an absent check can't pass for a good one.
  const auto yes = [&](const std::string& path) {
    const Value* at = p.at_path(td + "redraw_exact." + path);
    return at != nullptr && at->boolean().value_or(false) ? "yes" : "NO";
  };
  t.row({"every cell as before: after the continue / at 60x20 / at 80x25",
         std::string(yes("after_continue")) + " / " + yes("after_resize_to_60x20") + " / " +
             yes("after_resize_to_80x25")});
}

const std::vector<std::pair<std::string, Value>>& members_of(const Value* v) {
  // The function returns a reference, so an absent part needs a vector that outlives the call;
  // loops over it then run zero times.
  static const std::vector<std::pair<std::string, Value>> none;
  return v != nullptr ? v->members() : none;
}

std::string yes_no_at(const Value& p, const std::string& path) {
  const Value* at = p.at_path(path);
  return at != nullptr && at->boolean().value_or(false) ? "yes" : "NO";
}

}  // namespace

std::string bytes_writes_at(const Value& v, const std::string& path) {
  return whole_at(v, path + ".bytes") + " B / " + whole_at(v, path + ".writes") + " w";
}

std::string cpu_at(const Value& v, const std::string& path) {
  return fixed(number_at(v, path + ".cpu_ms"), 3) + " / " + whole_at(v, path + ".wakeups");
}

std::string terminal_table(const Value& p) {
  const std::string ours = std::string("terminal.") + kNormal;
  const std::string theirs = std::string("terminal.") + kCurses;
  // The table compares the two programs, so it's left out when either wasn't measured.
  if (p.at_path(ours) == nullptr || p.at_path(theirs) == nullptr) return {};
  const Value* term = p.find("term");
  Table t({"80x25, TERM=" + (term && term->string() ? *term->string() : std::string()), "termdemo",
           "curses menu", "ratio"});
  add_pass_rows(t, p, ours, theirs);
  // The last cell reads a spread of ratios stored in the JSON; it isn't worked out from the two
  // medians beside it and can differ from their quotient.
  t.row({"time to first screen, median (quartiles) of " + whole_at(p, "settings.runs") + ", ms",
         spread_text(p, ours + ".time_to_first_menu_ms"),
         spread_text(p, theirs + ".time_to_first_menu_ms"),
         spread_text(p, ours + ".time_to_first_menu_to_curses")});
  t.row({"echo of a key, median (quartiles) of " + whole_at(p, "settings.echo_keys") + ", ms",
         spread_text(p, ours + ".echo_ms", 3), spread_text(p, theirs + ".echo_ms", 3),
         spread_text(p, ours + ".echo_to_curses")});
  const std::string idle = fixed(number_at(p, "settings.idle_seconds"), 0) + " s";
  t.row({"CPU waiting " + idle + " at the prompt (ms / wake-ups)",
         cpu_at(p, ours + ".idle_at_prompt"), cpu_at(p, theirs + ".idle_at_prompt"),
         ratio_at(p, ours + ".idle_at_prompt.cpu_ms", theirs + ".idle_at_prompt.cpu_ms")});
  t.row({"peak memory, max RSS (KiB)", whole_at(p, ours + ".peak_rss_kib"),
         whole_at(p, theirs + ".peak_rss_kib"),
         ratio_at(p, ours + ".peak_rss_kib", theirs + ".peak_rss_kib")});
  return t.text();
}

std::string termdemo_table(const Value& p) {
  const std::string td = std::string("terminal.") + kNormal + ".";
  // menu_pass_in_colour stands for the whole part: without it the table is empty, and other
  // figures missing beside it read as 0.
  if (p.at_path(td + "menu_pass_in_colour") == nullptr) return {};
  Table t({"termdemo alone", "bytes / writes"});
  t.row(
      {"menu pass in light blue, after option 5", bytes_writes_at(p, td + "menu_pass_in_colour")});
  t.row({"  its SGR sequences", whole_at(p, td + "menu_pass_in_colour_sgr")});
  t.row({"option 1 after its key (row deleted, next menu)",
         bytes_writes_at(p, td + "option_1_after_key")});
  const char* const steps[] = {"option_7_to_first_prompt", "option_7_to_second_prompt",
                               "option_7_to_next_menu"};
  t.row({"option 7, Enter to first prompt", bytes_writes_at(p, td + steps[0])});
  t.row({"option 7, first key to second prompt", bytes_writes_at(p, td + steps[1])});
  t.row({"option 7, second key to next menu", bytes_writes_at(p, td + steps[2])});
  // The three steps are added up from the JSON: steps of 10, 20 and 30 bytes with one write each
  // would give "60 B / 3 w".
  double bytes = 0, writes = 0;
  for (const char* step : steps) {
    bytes += number_at(p, td + step + ".bytes");
    writes += number_at(p, td + step + ".writes");
  }
  t.row({"option 7 as a whole", whole(bytes) + " B / " + whole(writes) + " w"});
  t.row({"one scroll of the 21x11 window (80x24)", bytes_writes_at(p, td + "window_scroll")});
  t.row({"  cells it changes inside / outside the window",
         whole_at(p, td + "window_scroll_cells_inside") + " / " +
             whole_at(p, td + "window_scroll_cells_outside")});
  t.row({"CPU waiting " + fixed(number_at(p, "settings.idle_seconds"), 0) +
             " s in ReadKey (ms / wake-ups)",
         cpu_at(p, td + "idle_in_readkey")});
  add_resize_rows(t, p, td);
  return t.text();
}

std::string link_table(const Value& p) {
  const std::vector<std::string> programs = programs_in(p.find("terminal"));
  if (programs.empty()) return {};
  Table t({"start-up, " + whole_at(p, "settings.runs") + " runs in turn", "file (KiB)",
           "loaded (KiB)", "first screen, ms", "x curses menu", "x floor", "x asking floor",
           "x asking floor, static PIE", "instructions, file in", "instructions, terminal",
           "max RSS (KiB)", "RSS x curses"});
  for (const std::string& name : programs) {
    const std::string at = "terminal." + name + ".";
    // Tells an unmeasured count from a measured 0: a dash appears when the path is missing, where
    // whole_at alone would print 0.
    const auto count = [&](const std::string& key) {
      return p.at_path(at + key) != nullptr ? whole_at(p, at + key) : "-";
    };
    // Sizes are in bytes and shown in whole KiB, rounded down: 1535 bytes print as 1. The last
    // column compares with the curses menu, whose own row gives 1.00.
    t.row({name, whole(number_at(p, at + "file_bytes") / 1024),
           whole(number_at(p, at + "loaded_bytes") / 1024),
           spread_text(p, at + "time_to_first_menu_ms"),
           spread_text(p, at + "time_to_first_menu_to_curses"),
           spread_text(p, at + "time_to_first_menu_to_floor"),
           spread_text(p, at + "time_to_first_menu_to_asking_floor"),
           spread_text(p, at + "time_to_first_menu_to_asking_floor_static_pie"),
           count("start_up_instructions"), count("start_up_instructions_on_terminal"),
           whole_at(p, at + "peak_rss_kib"),
           ratio_at(p, at + "peak_rss_kib", std::string("terminal.") + kCurses + ".peak_rss_kib")});
  }
  return t.text();
}

std::string plain_table(const Value& p) {
  const std::vector<std::string> programs = programs_in(p.find("plain_text"));
  if (programs.empty()) return {};
  Table t({"plain text: " + whole_at(p, "plain_text.passes") + " passes to /dev/null, " +
               whole_at(p, "settings.plain_runs") + " runs in turn",
           "us a pass", "CPU us a pass", "x getline/fputs loop", "x fwrite/putc floor",
           "instructions a pass", "max RSS (KiB)"});
  for (const std::string& name : programs) {
    const std::string at = "plain_text." + name + ".";
    const Value* instructions = p.at_path(at + "instructions_per_pass");
    t.row({name, spread_text(p, at + "us_per_pass", 3), spread_text(p, at + "cpu_us_per_pass", 3),
           spread_text(p, at + "to_getline_fputs_loop"),
           spread_text(p, at + "to_fwrite_putc_floor"),
           instructions != nullptr ? fixed(number_at(p, at + "instructions_per_pass"), 0) : "-",
           whole_at(p, at + "peak_rss_kib")});
  }
  const Value* same = p.at_path("plain_text.same_bytes");
  t.row({"  the same bytes from all (" + whole_at(p, "plain_text.bytes") + ")",
         same != nullptr && same->boolean().value_or(false) ? "yes" : "NO"});
  // No row at all without this part, so that a comparison not made can't look like one with 0
  // differences.
  if (p.find("compare_output") != nullptr) {
    t.row({"  bench/compare-output with the earlier build, " +
               whole_at(p, "compare_output.inputs") + " inputs: differ",
           whole_at(p, "compare_output.differ")});
  }
  return t.text();
}

std::string growth_table(const Value& p) {
  // Only window_text decides whether the table appears. The paste, the redraw and the long line
  // may each be missing on their own.
  if (p.find("window_text") == nullptr) return {};
  Table t({"costs that grow with the work", "figure"});
  const std::string w = "window_text.";
  t.row({"window_text: " + whole_at(p, w + "lines") + " lines of 30 into a 40x10 window, 80x25",
         whole_at(p, w + "bytes_written") + " B written"});
  t.row(
      {"  sent to its wait / per byte written",
       bytes_writes_at(p, w + "sent") + " / " + fixed(number_at(p, w + "bytes_per_byte_written"))});
  t.row({"  time to the wait (ms) / the screen there as written",
         fixed(number_at(p, w + "ms_to_wait"), 0) + " / " + yes_no_at(p, w + "screen_as_written")});
  // The keys of paste are its sizes, used both in the label and to build the path; only the name
  // is needed, as the helpers read from p.
  for (const auto& [size, value] : members_of(p.find("paste"))) {
    const std::string at = "paste." + size;
    t.row({"paste of " + whole_at(p, "settings.paste_keys") + " keys at the menu, " + size +
               ": sent / the screen as typed",
           bytes_writes_at(p, at) + " / " + yes_no_at(p, at + ".screen_as_typed")});
  }
  const Value* redraws = p.find("redraw");
  // Says so in a row when there's nothing to loop over, as the loop below then adds no rows.
  if (redraws == nullptr || redraws->members().empty()) {
    t.row({"full redraw: instructions a cell", "not measured"});
  }
  for (const auto& [size, value] : members_of(redraws)) {
    const std::string at = "redraw." + size + ".";
    t.row({"full redraw, " + size + ": instructions / a cell",
           whole_at(p, at + "instructions") + " / " +
               fixed(number_at(p, at + "instructions_per_cell"), 1)});
    const Value* hash = p.at_path(at + "bytes_fnv1a");
    t.row({"  bytes (FNV-1a) / every cell shown",
           whole_at(p, at + "bytes") + " (" + (hash && hash->string() ? *hash->string() : "") +
               ") / " + yes_no_at(p, at + "every_cell_shown")});
  }
  const std::string l = "long_line.";
  // line_bytes lies beside the programs in long_line; programs_in passes over it.
  for (const std::string& name : programs_in(p.find("long_line"))) {
    const std::string at = l + name + ".";
    t.row({"line of " + whole_at(p, l + "line_bytes") + " B and \"0\" from a file, " + name +
               ": ms, x getline loop",
           spread_text(p, at + "ms", 0) + ", " + spread_text(p, at + "to_getline_loop")});
    t.row({"  max RSS (KiB) / over the line",
           whole_at(p, at + "peak_rss_kib") + " / " + fixed(number_at(p, at + "peak_over_line"))});
  }
  return t.text();
}

std::string figure_tables(const Value& p) {
  // Each table ends with an empty line and an absent one is an empty string, so joining them needs
  // no separators and leaves no gaps.
  return terminal_table(p) + termdemo_table(p) + link_table(p) + growth_table(p) + plain_table(p);
}

}  // namespace benchreport

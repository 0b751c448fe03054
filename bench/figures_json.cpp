/*
 * Turns the measured figures into members of one Json text, in the order of the calls. Each
 * function declared in the header opens its own named objects and closes them again, so they can
 * be called one after another on the same Json. The helpers for a session, for termdemo alone and
 * for the resizes instead add to the object their caller has open. Json keeps no count of the
 * nesting, so a begin without its end would put all later members one level too deep.
 */
#include "figures_json.hpp"

#include "names.hpp"
#include "stats.hpp"

namespace benchfigures {

using benchnames::kAskingFloor;
using benchnames::kAskingFloorStatic;
using benchnames::kCurses;
using benchnames::kFloor;
using benchnames::kNormal;
using benchnames::kPlainFputs;
using benchnames::kPlainLines;

void json_settings(Json& j, const Settings& settings) {
  j.begin("settings");
  j.integer("runs", settings.runs);
  j.integer("plain_runs", settings.plain_runs);
  j.integer("lines", settings.lines);
  j.integer("echo_keys", settings.echo_keys);
  j.integer("callgrind_lines", settings.callgrind_lines);
  j.number("idle_seconds", settings.idle_seconds);
  j.integer("window_lines", settings.window_lines);
  j.integer("paste_keys", settings.paste_keys);
  j.integer("long_line_bytes", settings.long_line_bytes);
  j.integer("long_line_runs", settings.long_line_runs);
  j.end();
  const Least least = least_pass();
  // These four come from the menu's texts and not from a run, so they stand in an object of their
  // own beside the settings.
  j.begin("least_menu_pass");
  j.integer("texts", least.texts);
  j.integer("line_ends", least.line_ends);
  j.integer("clear", least.clear);
  j.integer("enter_echo", least.enter_echo);
  j.end();
}

namespace {

void json_spread(Json& j, const std::string& key, const benchstats::Spread& s) {
  j.begin(key);
  j.number("median", s.median);
  j.number("first_quartile", s.low);
  j.number("third_quartile", s.high);
  // The number of samples behind the quartiles, taken from the spread itself and not from the
  // settings.
  j.integer("runs", s.count);
  j.end();
}

void json_session(Json& j, const MenuFigures& f) {
  j.output("first_screen", f.first_screen);
  j.output("echo_of_one_key", f.echo);
  j.output("menu_pass", f.pass);
  // The controls are counted from the bytes themselves, so the pass must still hold its data here,
  // not just its totals.
  const Controls c = controls_in(f.pass.data);
  j.integer("menu_pass_sgr", c.sgr);
  j.integer("menu_pass_moves", c.moves);
  j.integer("menu_pass_other", c.other);
  j.cpu("idle_at_prompt", f.idle_prompt);
  j.integer("peak_rss_kib", f.peak_rss_kib);
}

void json_termdemo_alone(Json& j, const TermdemoFigures& td) {
  j.cpu("idle_in_readkey", td.idle_readkey);
  j.output("menu_pass_in_colour", td.colour_pass);
  j.integer("menu_pass_in_colour_sgr", controls_in(td.colour_pass.data).sgr);
  j.output("option_1_after_key", td.option1_key);
  // The array follows the demonstration's order: 0 ends at the first prompt, 1 at the cleared
  // window, 2 at the next menu.
  j.output("option_7_to_first_prompt", td.option7[0]);
  j.output("option_7_to_second_prompt", td.option7[1]);
  j.output("option_7_to_next_menu", td.option7[2]);
  j.output("window_scroll", td.scroll);
  j.integer("window_scroll_cells_inside", td.scroll_inside);
  j.integer("window_scroll_cells_outside", td.scroll_outside);
}

void add_resize_json(Json& j, const ResizeFigures& rs) {
  j.output("redraw_after_continue", rs.after_continue);
  j.output("redraw_after_resize_to_60x20", rs.after_shrink);
  j.output("redraw_after_resize_to_80x25", rs.after_grow);
  j.begin("resize_storm");
  j.integer("resizes", rs.storm_resizes);
  j.number("sent_in_ms", rs.storm_ms);
  j.cpu("cpu", rs.storm_cpu);
  j.integer("redraws", rs.storm_redraws);
  j.integer("bytes", rs.storm_bytes);
  j.end();
  j.number("silent_terminal_resized_every_20ms_first_menu_ms", rs.silent_start_ms);
  j.begin("redraw_exact");
  j.boolean("after_continue", rs.exact_after_continue);
  j.boolean("after_resize_to_60x20", rs.exact_after_shrink);
  j.boolean("after_resize_to_80x25", rs.exact_after_grow);
  j.end();
}

// Makes the key of a paste or redraw object: 80 and 25 give "80x25". Two entries of one size in
// the same list would share a key.
std::string size_name(int cols, int rows) {
  return std::to_string(cols) + "x" + std::to_string(rows);
}

}  // namespace

// Each program on the terminal: its session, start-up, echo, size and instructions.
void json_terminal(Json& j, const Measured& m) {
  j.begin("terminal");
  // The vectors in m run parallel to programs: index p must mean the same program in each of them.
  for (std::size_t p = 0; p < m.programs.size(); ++p) {
    const std::string& name = m.programs[p].name;
    j.begin(name);
    json_session(j, m.sessions[p]);
    json_spread(j, "time_to_first_menu_ms", benchstats::spread_of(m.start_ms[p]));
    // The other program is found by name, so it must be among m.programs. The reference programs
    // pass through this loop too and are then compared with themselves.
    const auto start_to = [&](const char* other) {
      return benchstats::ratio_spread(m.start_ms[p], m.start_ms[m.at(other)]);
    };
    const auto echo_to = [&](const char* other) {
      return benchstats::ratio_spread(m.echo_ms[p], m.echo_ms[m.at(other)]);
    };
    json_spread(j, "time_to_first_menu_to_curses", start_to(kCurses));
    json_spread(j, "time_to_first_menu_to_floor", start_to(kFloor));
    json_spread(j, "time_to_first_menu_to_asking_floor", start_to(kAskingFloor));
    json_spread(j, "time_to_first_menu_to_asking_floor_static_pie", start_to(kAskingFloorStatic));
    json_spread(j, "echo_ms", benchstats::spread_of(m.echo_ms[p]));
    json_spread(j, "echo_to_curses", echo_to(kCurses));
    json_spread(j, "echo_to_floor", echo_to(kFloor));
    j.integer("file_bytes", m.sizes[p].file);
    j.integer("loaded_bytes", m.sizes[p].loaded);
    // A count that could not be taken leaves its key out, so a reader must expect it to be absent
    // and not zero.
    if (m.start_instructions[p]) j.integer("start_up_instructions", *m.start_instructions[p]);
    if (m.start_instructions_on_terminal[p]) {
      j.integer("start_up_instructions_on_terminal", *m.start_instructions_on_terminal[p]);
    }
    // These figures exist once, for termdemo's normal build, and go inside that program's object
    // while it is still open.
    if (name == kNormal) {
      json_termdemo_alone(j, m.td);
      add_resize_json(j, m.rs);
    }
    j.end();
  }
  j.end();
}

void json_growth(Json& j, const Growth& g) {
  const WindowText& w = g.window;
  j.begin("window_text");
  j.integer("lines", w.lines);
  j.integer("bytes_written", w.written);
  j.output("sent", w.sent);
  // Both sides are converted first, as a division of longs would drop the fraction: 46500 bytes
  // sent for 31000 written is 1.5, not 1. The window must have had at least one line, or the
  // divisor is 0.
  j.number("bytes_per_byte_written",
           static_cast<double>(w.sent.bytes) / static_cast<double>(w.written));
  j.number("ms_to_wait", w.ms);
  j.boolean("screen_as_written", w.screen_as_written);
  j.end();
  j.begin("paste");
  for (const Paste& p : g.pastes) {
    j.begin(size_name(p.cols, p.rows));
    j.integer("bytes", p.sent.bytes);
    j.integer("writes", p.sent.writes);
    j.boolean("screen_as_typed", p.screen_as_typed);
    j.end();
  }
  j.end();
  j.begin("redraw");
  for (const Redraw& r : g.redraws) {
    j.begin(size_name(r.cols, r.rows));
    // One column count is widened before multiplying, so the product is formed as a long: 255 by
    // 255 is 65025 cells.
    const long cells = static_cast<long>(r.cols) * r.rows;
    j.integer("instructions", r.instructions);
    j.integer("cells", cells);
    j.number("instructions_per_cell",
             static_cast<double>(r.instructions) / static_cast<double>(cells));
    j.integer("bytes", r.bytes);
    j.string("bytes_fnv1a", r.bytes_hash);
    j.boolean("every_cell_shown", r.every_cell_shown);
    j.end();
  }
  j.end();
  const LongLine& l = g.long_line;
  j.begin("long_line");
  j.integer("line_bytes", l.line_bytes);
  for (std::size_t p = 0; p < l.names.size(); ++p) {
    j.begin(l.names[p]);
    json_spread(j, "ms", benchstats::spread_of(l.wall_ms[p]));
    // The getline loop is the reference by position: long_line puts it last, and it must stay
    // there. Its own entry is compared with itself.
    json_spread(j, "to_getline_loop", benchstats::ratio_spread(l.wall_ms[p], l.wall_ms.back()));
    j.integer("peak_rss_kib", l.peak_rss_kib[p]);
    // The peak is in KiB and the line in bytes, hence the 1024: a peak of 3072 KiB for a line of
    // 1048576 bytes gives 3.
    j.number("peak_over_line",
             static_cast<double>(l.peak_rss_kib[p]) * 1024 / static_cast<double>(l.line_bytes));
    j.end();
  }
  j.end();
}

void json_plain(Json& j, const benchplain::Figures& plain) {
  j.begin("plain_text");
  j.integer("passes", plain.passes);
  j.integer("bytes", plain.bytes);
  j.boolean("same_bytes", plain.same_bytes);
  // Both references are looked up by name once, before the loop, so the order of the plain
  // programs does not matter.
  const std::size_t loop = plain.index(kPlainFputs);
  const std::size_t lines = plain.index(kPlainLines);
  for (std::size_t p = 0; p < plain.programs.size(); ++p) {
    j.begin(plain.programs[p].name);
    json_spread(j, "us_per_pass", plain.us_per_pass(p));
    json_spread(j, "cpu_us_per_pass", plain.cpu_us_per_pass(p));
    json_spread(j, "to_getline_fputs_loop", plain.ratio(p, loop));
    json_spread(j, "to_fwrite_putc_floor", plain.ratio(p, lines));
    if (plain.instructions_per_pass[p])
      j.number("instructions_per_pass", *plain.instructions_per_pass[p]);
    j.integer("peak_rss_kib", plain.rss_kib[p]);
    j.end();
  }
  j.end();
}

void json_goals(Json& j, const std::vector<benchreport::Verdict>& verdicts) {
  j.begin("goals");
  for (const benchreport::Verdict& v : verdicts) {
    // The wanted text is part of the key, which keeps two goals on the same figure apart. Json
    // adds the quotes but escapes nothing, so these texts must contain no quotes or backslashes.
    j.begin(v.figure + ": " + v.wanted);
    j.string("measured", v.measured);
    j.boolean("met", v.met);
    j.end();
  }
  j.end();
}

}  // namespace benchfigures

// The costs that grow with the work: lines written into a window, a paste at the menu on a
// terminal larger than the screen model, a full redraw's instructions a cell, and a line
// far longer than any buffer read from a file.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_util.hpp"
#include "callgrind.hpp"
#include "figures.hpp"
#include "names.hpp"
#include "plain_figures.hpp"
#include "start_timer.hpp"
#include "support/pty.hpp"
#include "termdemo_screen.hpp"
#include "window_text_lines.hpp"

namespace benchfigures {

using benchutil::fail;
using termtest::kPromptRow;
using termtest::Position;
using termtest::VtScreen;
using Clock = std::chrono::steady_clock;

namespace {

std::string window_line(long n) {
  std::array<char, windowtext::kLineLength> line;
  windowtext::fill(line, n);
  return std::string(windowtext::kLeft - 1, ' ') + std::string(line.data(), line.size());
}

// The window's rows show the last lines, the bottom row is the empty one the last line end
// began, and nothing else is on the screen: every cell, in the default colours.
bool as_written(const VtScreen& vt, long lines) {
  using namespace windowtext;
  if (vt.cursor() != Position{kLeft, kBottom}) return false;
  for (int row = 1; row <= vt.rows(); ++row) {
    const long n = lines - (kBottom - 1 - row);
    std::string want = row >= kTop && row < kBottom && n >= 1 ? window_line(n) : "";
    want.resize(static_cast<std::size_t>(vt.cols()), ' ');
    for (int col = 1; col <= vt.cols(); ++col) {
      const vtcell::Cell cell =
          termtest::shown_as(static_cast<std::uint8_t>(want[static_cast<std::size_t>(col - 1)]), 7);
      if (vtcell::compared_with(vt.cell(col, row), cell) != cell) return false;
    }
  }
  return true;
}

long write_calls_of(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  fail("no write count in /proc/" + std::to_string(pid) + "/io");
}

}  // namespace

// Read through libvterm as it comes, but not kept: the output of today's window scrolls
// runs to hundreds of megabytes.
WindowText window_text(const Settings& settings) {
  WindowText w;
  w.lines = settings.window_lines;
  w.written = w.lines * static_cast<long>(windowtext::kLineLength + 1);
  const auto pty = testsupport::open_pty(80, 25);
  if (!pty) fail("openpty");
  VtScreen vt(80, 25, [&](const char* bytes, std::size_t n) {
    benchstart::write_all(pty->master, {bytes, n});
  });
  const auto start = Clock::now();
  const pid_t pid = benchstart::spawn_on({WINDOW_TEXT_PATH, std::to_string(w.lines)}, pty->master);
  close(pty->slave);
  const std::string last_row = window_line(w.lines);
  const auto at_wait = [&] {
    return vt.cursor() == Position{windowtext::kLeft, windowtext::kBottom} &&
           vt.row_text(windowtext::kBottom - 1) == last_row;
  };
  static char buffer[1 << 16];
  // Until the last line shows and what may still be on its way has come, or nothing comes
  // for seconds: a wrong screen at the wait.
  for (int quiet_ms = 5000;;) {
    if (quiet_ms != 100 && at_wait()) {
      quiet_ms = 100;
      w.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    pollfd fd{pty->master, POLLIN, 0};
    if (poll(&fd, 1, quiet_ms) != 1) break;
    const ssize_t n = read(pty->master, buffer, sizeof buffer);
    if (n <= 0) fail("bench/window_text ended before its wait");
    vt.feed({buffer, static_cast<std::size_t>(n)});
    w.sent.bytes += n;
  }
  w.sent.writes = write_calls_of(pid);
  w.screen_as_written = as_written(vt, w.lines);
  benchstart::write_all(pty->master, "k");
  const auto status = benchutil::wait_for(pid);
  close(pty->master);
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) {
    fail("bench/window_text did not end with 0 after its key");
  }
  return w;
}

Paste paste(const Settings& settings, int cols, int rows) {
  Paste p{cols, rows, {}, false};
  PtySession pty({settings.termdemo}, terminal(cols, rows));
  wait_fresh_prompt(pty, "the first menu");
  const std::size_t keys = static_cast<std::size_t>(settings.paste_keys);
  std::string typed;
  for (std::size_t i = 0; i < keys; ++i) typed.push_back(static_cast<char>('a' + i % 26));
  // The screen model is at most 255 by 255; the echo wraps and scrolls in it.
  const std::size_t width = static_cast<std::size_t>(std::min(cols, 255));
  const int height = std::min(rows, 255);
  const int full_rows = static_cast<int>(keys / width);
  const std::size_t rest = keys % width;
  const Position end{static_cast<int>(rest) + 1, std::min(kPromptRow + full_rows, height)};
  const Mark at = mark(pty);
  pty.send(typed);
  require(
      pty.wait_for(
          "the paste's last echo",
          [&] { return pty.cursor() == end && pty.row_text(end.row) == typed.substr(keys - rest); },
          std::chrono::seconds(60)),
      "the paste at " + std::to_string(cols) + "x" + std::to_string(rows));
  p.sent = since(pty, at);
  p.sent.data.clear();
  // Each row of the typed line its part of it; nothing past the model's edge.
  p.screen_as_typed = true;
  for (int row = 1; row <= rows; ++row) {
    const int part = full_rows - (end.row - row);
    const std::string text = pty.row_text(row);
    if (row > height) {
      p.screen_as_typed = p.screen_as_typed && text.empty();
    } else if (part >= 0) {
      p.screen_as_typed =
          p.screen_as_typed && text == typed.substr(static_cast<std::size_t>(part) * width, width);
    } else {
      p.screen_as_typed = p.screen_as_typed && text.size() <= width;
    }
  }
  const Mark before_enter = mark(pty);
  pty.send("\r");
  wait_next_menu(pty, before_enter, "the menu after the paste");
  end_with_0(pty);
  return p;
}

namespace {

std::string fnv1a(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::optional<Redraw> redraw(const std::string& redraw_cells, int cols, int rows) {
  if (redraw_cells.empty() || access(redraw_cells.c_str(), X_OK) != 0 ||
      !benchcallgrind::available()) {
    return std::nullopt;
  }
  char out_template[] = "/tmp/termdemo-redraw-XXXXXX";
  const int fd = mkstemp(out_template);
  if (fd < 0) fail("mkstemp");
  close(fd);
  // The redraw call alone; the functions it calls are counted in it.
  const auto instructions = benchcallgrind::instructions(
      {redraw_cells, std::to_string(cols), std::to_string(rows)}, "/dev/null", out_template,
      "termdemo::console::AnsiRenderer::redraw(*");
  const std::string bytes = benchutil::file_contents(out_template);
  unlink(out_template);
  if (!instructions) fail(redraw_cells + " " + std::to_string(cols) + " " + std::to_string(rows));
  if (*instructions == 0) fail("no AnsiRenderer::redraw(...) in " + redraw_cells + " to count");
  Redraw r{cols, rows, *instructions, static_cast<long>(bytes.size()), fnv1a(bytes), true};
  VtScreen vt(cols, rows);
  vt.feed(bytes);
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols; ++col) {
      const char32_t ch = vt.cell(col, row).ch;
      r.every_cell_shown = r.every_cell_shown && ch > U' ' && ch < 127;
    }
  }
  return r;
}

LongLine long_line(const Settings& settings) {
  LongLine l;
  l.line_bytes = settings.long_line_bytes;
  char path[] = "/tmp/termdemo-long-line-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) fail("mkstemp");
  close(fd);
  {
    std::ofstream file(path, std::ios::binary);
    std::string block(1 << 20, ' ');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
    for (long left = l.line_bytes; left > 0; left -= static_cast<long>(block.size())) {
      file.write(block.data(), std::min(left, static_cast<long>(block.size())));
    }
    file << "\n0\n";
    if (!file) fail("writing the long line's file");
  }
  const std::vector<std::vector<std::string>> commands = {{settings.termdemo},
                                                          {PLAIN_FLOOR_PATH, "--fputs"}};
  l.names = {benchnames::kNormal, benchnames::kPlainFputs};
  l.wall_ms.resize(commands.size());
  l.peak_rss_kib.assign(commands.size(), 0);
  for (int i = 0; i < settings.long_line_runs; ++i) {
    for (std::size_t p = 0; p < commands.size(); ++p) {
      const benchplain::Run r = benchplain::run(commands[p], path, "/dev/null", true);
      l.wall_ms[p].push_back(r.wall_ms);
      l.peak_rss_kib[p] = std::max(l.peak_rss_kib[p], r.peak_rss_kib);
    }
  }
  unlink(path);
  return l;
}

}  // namespace benchfigures

// Every program on the terminal taken in turn, run by run: start-up, echo, file size and
// memory; termdemo alone; the costs that grow with the work; and the plain-text path next
// to its floors.
#include <elf.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_util.hpp"
#include "callgrind.hpp"
#include "figures.hpp"
#include "names.hpp"
#include "start_timer.hpp"
#include "termdemo_screen.hpp"

namespace benchfigures {

using benchnames::kAskingFloor;
using benchnames::kAskingFloorStatic;
using benchnames::kCurses;
using benchnames::kFloor;
using benchnames::kNormal;
using benchnames::kPlainFputs;
using benchnames::kPlainLines;
using benchnames::kPlainOneWrite;
using benchnames::kShared;
using benchnames::kStaticPie;
using benchutil::fail;
using termtest::kPromptRow;
using termtest::Position;
using termtest::termdemo::kMenu;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<TerminalProgram> terminal_programs(const Settings& settings) {
  std::vector<TerminalProgram> programs = {{kNormal, {settings.termdemo}, true}};
  if (!settings.static_termdemo.empty()) {
    programs.push_back({kStaticPie, {settings.static_termdemo}, true});
  }
  if (!settings.shared_termdemo.empty()) {
    programs.push_back({kShared, {settings.shared_termdemo}, true});
  }
  programs.push_back({kCurses, {CURSES_MENU_PATH}});
  programs.push_back({kFloor, {START_FLOOR_PATH}});
  // The floor doing the one thing more that termdemo must: the cursor question.
  programs.push_back({kAskingFloor, {START_FLOOR_PATH, "--ask"}});
  programs.push_back({kAskingFloorStatic, {START_FLOOR_STATIC_PATH, "--ask"}});
  return programs;
}

// Each program's file copied afresh, as installing it does: a file just written by the
// linker can start measurably slower than a copy of the same bytes, and by more for some
// programs than for others. Removed with the object.
class InstalledCopies {
 public:
  explicit InstalledCopies(const std::vector<TerminalProgram>& programs) {
    char pattern[] = "/tmp/termdemo-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) fail("mkdtemp");
    dir_ = pattern;
    for (std::size_t p = 0; p < programs.size(); ++p) {
      std::vector<std::string> command = programs[p].command;
      const std::filesystem::path copy =
          dir_ /
          (std::to_string(p) + "-" + std::filesystem::path(command.front()).filename().string());
      std::filesystem::copy_file(command.front(), copy);
      command.front() = copy.string();
      commands_.push_back(std::move(command));
    }
  }
  InstalledCopies(const InstalledCopies&) = delete;
  InstalledCopies& operator=(const InstalledCopies&) = delete;
  ~InstalledCopies() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::vector<std::string>& command(std::size_t p) const { return commands_[p]; }

 private:
  std::filesystem::path dir_;
  std::vector<std::vector<std::string>> commands_;
};

// Every program's time to its complete first screen (of the size its session found), run
// by run in turn, each run beginning with the next program: a program's place in the
// round moves its time by a few percent.
std::vector<std::vector<double>> start_up_times(const std::vector<TerminalProgram>& programs,
                                                const std::vector<MenuFigures>& sessions,
                                                int runs) {
  const InstalledCopies copies(programs);
  std::vector<std::vector<double>> ms(programs.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t p = (static_cast<std::size_t>(i) + k) % programs.size();
      const auto bytes = static_cast<std::size_t>(sessions[p].first_screen.bytes);
      ms[p].push_back(benchstart::time_to_screen(copies.command(p), bytes));
    }
  }
  return ms;
}

// Every program at its prompt at once; a key to each in turn, timed from the moment the
// terminal has it to the moment its echo is back.
std::vector<std::vector<double>> echo_times(const std::vector<TerminalProgram>& programs,
                                            int keys) {
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (const TerminalProgram& program : programs) {
    sessions.push_back(std::make_unique<PtySession>(program.command, terminal(80, 25)));
    wait_fresh_prompt(*sessions.back(), program.name + "'s first menu");
  }
  std::vector<std::vector<double>> ms(programs.size());
  for (int k = 1; k <= keys; ++k) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      PtySession& pty = *sessions[p];
      const auto sent = Clock::now();
      pty.send("x");
      require(pty.wait_for("an echo",
                           [&] {
                             return pty.cursor() == Position{k + 1, kPromptRow};
                           }),
              programs[p].name + "'s echo");
      ms[p].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    }
  }
  for (const auto& pty : sessions) {
    pty->send("\r");
    wait_fresh_prompt(*pty, "the menu after the keys");
    end_with_0(*pty);
  }
  return ms;
}

FileSize size_of(const std::string& path) {
  FileSize size;
  std::ifstream in(path, std::ios::binary);
  const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size.file = static_cast<long>(elf.size());
  Elf64_Ehdr header{};
  if (elf.size() < sizeof header) return size;
  std::memcpy(&header, elf.data(), sizeof header);
  for (int i = 0; i < header.e_phnum; ++i) {
    Elf64_Phdr ph{};
    const std::size_t at = header.e_phoff + static_cast<std::size_t>(i) * header.e_phentsize;
    if (at + sizeof ph > elf.size()) break;
    std::memcpy(&ph, elf.data() + at, sizeof ph);
    if (ph.p_type == PT_LOAD) size.loaded += static_cast<long>(ph.p_memsz);
  }
  return size;
}

}  // namespace

Least least_pass() {
  Least least;
  for (const std::string_view line : kMenu) least.texts += static_cast<long>(line.size());
  // Output is not post-processed in raw mode: a line end is CR LF, and no shorter move
  // reaches the next row's first column.
  least.line_ends = static_cast<long>(kMenu.size()) * 2;
  // Home the cursor, then erase from it to the end: ESC [ H  ESC [ J.
  least.clear = 6;
  // Enter's line end moves the cursor to a row the clear then leaves: nothing needed.
  least.enter_echo = 0;
  return least;
}

// The plain-text programs.

namespace {

std::vector<benchplain::Program> plain_programs(const Settings& settings) {
  std::vector<benchplain::Program> programs = {{kNormal, {settings.termdemo}}};
  if (!settings.static_termdemo.empty())
    programs.push_back({kStaticPie, {settings.static_termdemo}});
  if (!settings.shared_termdemo.empty()) programs.push_back({kShared, {settings.shared_termdemo}});
  programs.push_back({kPlainOneWrite, {PLAIN_FLOOR_PATH}});
  programs.push_back({kPlainLines, {PLAIN_FLOOR_PATH, "--lines"}});
  programs.push_back({kPlainFputs, {PLAIN_FLOOR_PATH, "--fputs"}});
  return programs;
}

benchplain::Options plain_options(const Settings& settings) {
  benchplain::Options options;
  options.lines = settings.lines;
  options.runs = settings.plain_runs;
  options.callgrind_lines = settings.callgrind_lines;
  options.callgrind = settings.callgrind;
  return options;
}

}  // namespace

Measured measure(const Settings& settings) {
  Measured m;
  m.programs = terminal_programs(settings);
  for (const TerminalProgram& program : m.programs) {
    m.sessions.push_back(menu_session(program.command, settings));
    const bool count = program.is_termdemo && settings.callgrind;
    m.start_instructions.push_back(count ? benchplain::start_up_instructions(program.command)
                                         : std::nullopt);
    m.start_instructions_on_terminal.push_back(
        settings.callgrind && benchcallgrind::available()
            ? benchcallgrind::instructions_on_terminal(program.command)
            : std::nullopt);
    m.sizes.push_back(size_of(program.command.front()));
  }
  m.start_ms = start_up_times(m.programs, m.sessions, settings.runs);
  m.echo_ms = echo_times(m.programs, settings.echo_keys);
  m.td = termdemo_alone(settings);
  m.rs = resizes(settings);
  m.growth = growth(settings);
  m.plain = measure_plain(settings);
  return m;
}

Growth growth(const Settings& settings) {
  Growth g;
  g.window = window_text(settings);
  for (const int size : {255, 1000}) g.pastes.push_back(paste(settings, size, size));
  for (const auto& [cols, rows] : {std::pair{80, 25}, std::pair{255, 255}}) {
    if (auto r = redraw(settings.redraw_cells, cols, rows)) g.redraws.push_back(*r);
  }
  g.long_line = long_line(settings);
  return g;
}

benchplain::Figures measure_plain(const Settings& settings) {
  return benchplain::measure(plain_programs(settings), plain_options(settings));
}

std::size_t Measured::at(const std::string& name) const {
  for (std::size_t p = 0; p < programs.size(); ++p) {
    if (programs[p].name == name) return p;
  }
  fail("no program named " + name);
}

}  // namespace benchfigures

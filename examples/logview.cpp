// A log viewer: lines it makes up itself scroll in a window, and a counter above the
// window keeps count. Waiting for a key with a timeout paces the lines, so q or Escape
// quits at once, and with the terminal's own signal keys on, Ctrl+C ends it too.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

using namespace termdemo::console;
namespace rt = termdemo::runtime;

namespace {

constexpr std::uint8_t kLogTop = 3;
constexpr auto kPace = std::chrono::milliseconds(100);
constexpr std::string_view kServices[] = {"web", "mail", "backup", "cron"};

// Switching windows puts the cursor at the new window's top-left, so the log's place is
// kept across the counter's update.
struct LogWindow {
  std::uint8_t bottom;
  std::uint8_t row = 1;

  void enter() const {
    Window(1, kLogTop, ScreenWidth(), bottom);
    GotoXY(1, row);
  }
};

void show_count(unsigned long lines) {
  Window(1, 1, ScreenWidth(), ScreenHeight());
  GotoXY(1, 1);
  TextColor(kYellow);
  rt::write("Log viewer   lines: ", lines);
  ClrEol();
  NormVideo();
}

// One made-up line, short enough never to wrap on a 40-column screen.
void write_log_line(unsigned long n) {
  const std::string_view service = kServices[n % std::size(kServices)];
  if (n % 7 == 0) TextColor(kLightRed);
  rt::write(n, ' ', service, n % 7 == 0 ? ": request failed" : ": request served");
  NormVideo();
}

// Takes the keys that come until `due`: false when one of them quits. Other keys, however
// many, do not hold the next line back.
bool keys_until(std::chrono::steady_clock::time_point due) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
    // Held output goes out before the wait, so each line shows as it comes.
    const std::optional<char> key = ReadKeyFor(std::max(left, left.zero()));
    if (!key) return true;
    if (rt::input_ended() || *key == 'q' || *key == kKeyEscape) return false;
    if (left <= left.zero()) return true;
  }
}

}  // namespace

int main() {
  rt::init();
  start({.default_colours_at_exit = true, .signal_keys = true});
  ClearWindow();
  const auto bottom = static_cast<std::uint8_t>(ScreenHeight() - 2);
  GotoXY(1, ScreenHeight());
  rt::write("q or Escape quits, Ctrl+C too");
  LogWindow log{bottom};
  unsigned long lines = 0;
  show_count(lines);
  for (auto due = std::chrono::steady_clock::now() + kPace; keys_until(due); due += kPace) {
    log.enter();
    // A line end before the line, not after: the bottom row stays filled.
    if (lines != 0) rt::write('\n');
    write_log_line(++lines);
    log.row = WhereY();
    show_count(lines);
  }
  Window(1, 1, ScreenWidth(), ScreenHeight());
  GotoXY(1, ScreenHeight());
  ClrEol();
  rt::halt(0);
}

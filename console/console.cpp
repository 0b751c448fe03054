#include "termdemo/console.hpp"

#include <unistd.h>

#include <atomic>
#include <new>
#include <span>

#include "console/attribute.hpp"
#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/screen_write.hpp"
#include "console/signal_state.hpp"
#include "console/terminal.hpp"
#include "runtime/devices.hpp"
#include "runtime/fd_io.hpp"
#include "runtime/hooks.hpp"
#include "termdemo/text_io.hpp"

namespace termdemo::console {

namespace {

// Held output goes out at once past this size, so a long run of output never waits; on a
// terminal also after this much text written, which rows owed keep from growing the held
// bytes.
constexpr std::size_t kFlushThreshold = 64 * 1024;

using Busy = SignalState::Busy;
using Event = SignalState::Event;

// What the renderer knows of the terminal's size; the model keeps the size of start-up.
void show_size(AnsiRenderer& ansi, const TerminalSize& size) {
  ansi.set_terminal_larger(size.taller, size.wider);
  ansi.set_terminal_size(size.columns, size.rows);
}

class ConsoleOutput final : public runtime::OutputDevice {
 public:
  // `ansi` and `plain` are the renderer when it is that one, else null; the screen calls
  // the plain one directly.
  ConsoleOutput(SignalState& signals, Screen& screen, Renderer& renderer, AnsiRenderer* ansi,
                PlainRenderer* plain)
      : signals_(signals), screen_(screen), renderer_(renderer), ansi_(ansi), plain_(plain) {}

  void write(std::string_view bytes) override { write_pieces({&bytes, 1}, false); }

  // Each piece straight into the screen: the pieces need not be joined first.
  void write_pieces(std::span<const std::string_view> pieces, bool line_end) override {
    Busy busy(signals_);
    if (plain_ != nullptr) {
      screen_.write_pieces(pieces, *plain_, line_end);
      if (plain_->pending().size() > kFlushThreshold) flush();
    } else {
      screen_.write_pieces(pieces, line_end);
      for (const std::string_view piece : pieces) written_ += piece.size();
      written_ += line_end ? 1 : 0;
      if (ansi_->pending().size() > kFlushThreshold || written_ >= kFlushThreshold) flush();
    }
  }

  void flush() override { send_update(false); }
  // The last update, the rendition reset in the same write when the program asked for it.
  void flush_at_exit() { send_update(true); }

  // From a signal handler, so no allocation. After a fault or an exception nobody caught,
  // the held bytes, once and only when whole, then the cursor where the model has it, so
  // a report starts where later output would have; on every way out the reset, once.
  void send_from_handler(bool with_held_output) const {
    if (with_held_output && !signals_.busy() && signals_.first_fault_output()) {
      signals_.terminal().write_out(renderer_.pending());
      Renderer::TailRoom room;
      signals_.terminal().write_out(renderer_.fault_tail(screen_, room));
    }
    show_cursor_from_handler();
    if (ansi_ != nullptr && signals_.first_exit_reset()) {
      Renderer::TailRoom room;
      signals_.terminal().write_out(AnsiRenderer::rendition_reset(room));
    }
  }

  // From a signal handler: on a way out, and before a stop, the cursor the program hid.
  void show_cursor_from_handler() const {
    if (ansi_ == nullptr || !signals_.take_cursor_may_be_hidden()) return;
    Renderer::TailRoom room;
    signals_.terminal().write_out(AnsiRenderer::cursor_show(room));
  }

 private:
  // Out of line: inlined into write_pieces, its rare flush made every write dearer.
  [[gnu::noinline]] void send_update(bool last) {
    Busy busy(signals_);
    if (redraw_due()) renderer_.redraw(screen_);
    if (last && ansi_ != nullptr) ansi_->set_cursor_hidden(false);
    renderer_.prepare_flush(screen_);
    if (last && ansi_ != nullptr && signals_.first_exit_reset()) ansi_->reset_rendition();
    written_ = 0;
    if (renderer_.pending().empty()) return;
    // A handler that comes while the hide goes out must know to show the cursor again.
    const bool hidden = ansi_ != nullptr && ansi_->cursor_hidden();
    if (hidden) signals_.set_cursor_may_be_hidden(true);
    signals_.terminal().write_out(renderer_.pending());
    renderer_.mark_sent();
    if (!hidden) signals_.set_cursor_may_be_hidden(false);
  }

  // After a continue or any number of resizes: one redraw, for the size the terminal has
  // now (it may also have changed while we were stopped, when the signal went elsewhere).
  bool redraw_due() {
    const bool continued = signals_.take(Event::kContinued);
    const bool resized = signals_.take(Event::kResized);
    if (!continued && !resized) return false;
    if (ansi_) show_size(*ansi_, signals_.terminal().size());
    return true;
  }

  SignalState& signals_;
  Screen& screen_;
  Renderer& renderer_;
  AnsiRenderer* ansi_;
  PlainRenderer* plain_;
  // Text written to a terminal since its last update.
  std::size_t written_ = 0;
};

// Lines typed on a terminal: keys from the shared keyboard source, echoed when the
// output is that same terminal.
class ConsoleLineInput final : public runtime::InputDevice {
 public:
  ConsoleLineInput(Keyboard& keyboard, ConsoleOutput& output, bool echo)
      : keyboard_(keyboard), output_(output), echo_(echo) {}

  bool read_line(std::string& line) override {
    return console::read_line(keyboard_, editor_, line, [this](std::string_view echo) {
      if (echo_) output_.write(echo);
    });
  }

 private:
  Keyboard& keyboard_;
  ConsoleOutput& output_;
  LineEditor editor_;
  bool echo_;
};

TerminalSize size_of(const Terminal& terminal) {
  return terminal.output_is_terminal() ? terminal.size() : TerminalSize{};
}

struct Console {
  Console(int in_fd, int out_fd)
      : signals(in_fd, out_fd),
        size(size_of(signals.terminal())),
        screen(size.columns, size.rows),
        renderer(signals.terminal().output_is_terminal() ? static_cast<Renderer*>(&ansi) : &plain),
        input(in_fd),
        keyboard(input),
        output(signals, screen, *renderer, renderer == &ansi ? &ansi : nullptr,
               renderer == &plain ? &plain : nullptr),
        lines(keyboard, output,
              signals.terminal().output_is_terminal() &&
                  signals.terminal().input_is_same_terminal()) {
    screen.set_observer(renderer);
  }

  SignalState signals;
  TerminalSize size;
  Screen screen;
  AnsiRenderer ansi;
  PlainRenderer plain;
  Renderer* renderer;
  TerminalInput input;
  Keyboard keyboard;
  ConsoleOutput output;
  ConsoleLineInput lines;
  // Shut down: the operations change nothing from now on.
  std::atomic<bool> ended{false};
};

// Made once and never destroyed: signal handlers and code that runs late in the exit
// (finalisers registered before start, static destructors) may still reach it.
alignas(Console) unsigned char console_room[sizeof(Console)];
std::atomic<Console*> the_console{nullptr};
// Between the start and the shutdown: the operations that change the screen take this
// one test, and reach the console at its fixed place.
bool operations_on = false;

// The signal handlers' side: the held output only after a fault or an exception nobody
// caught, and not once the console has ended.
void emergency_shutdown(bool with_held_output) {
  Console* const c = the_console;
  if (c == nullptr) return;
  if (!c->ended) c->output.send_from_handler(with_held_output);
  c->signals.terminal().restore();
}

// In the exit chain, once: the last update, the settings back, and standard input and
// output back on their descriptors for whatever still writes or reads after us.
void shut_down() {
  Console* const c = the_console;
  if (c == nullptr || c->ended) return;
  c->output.flush_at_exit();
  c->signals.terminal().restore();
  c->ended = true;
  operations_on = false;
  runtime::set_standard_output(nullptr);
  runtime::set_standard_input(nullptr);
}

// While stopped the terminal has its own settings back; the screen is drawn again by the
// waiting code, woken through the pipe, or by the next flush.
void before_stop() {
  Console* const c = the_console;
  if (c == nullptr) return;
  if (!c->ended) c->output.show_cursor_from_handler();
  c->signals.terminal().suspend();
}

void after_continue() {
  Console* const c = the_console;
  if (c != nullptr && c->signals.terminal().resume()) c->signals.post(Event::kContinued);
}

void after_resize() {
  if (Console* const c = the_console) c->signals.post(Event::kResized);
}

// Asks the terminal where its cursor is, the attribute reset in the same write; without
// a usable answer the cursor starts in the corner.
void find_cursor(Console& c) {
  c.ansi.start();
  const std::string question = AnsiRenderer::cursor_question();
  const auto at = c.signals.terminal().ask_cursor(c.ansi.pending(), question, c.input.keys());
  c.ansi.mark_sent();
  if (at && at->column >= 1 && at->column <= c.size.columns && at->row >= 1 &&
      at->row <= c.size.rows) {
    c.screen.set_cursor(at->column, at->row);
    c.ansi.set_terminal_cursor(at->column, at->row);
  } else {
    c.screen.set_cursor(1, 1);
    c.ansi.home();
  }
}

// The console as the queries find it: started first when nobody has.
Console& console_state() {
  if (the_console == nullptr) start();
  return *the_console;
}

[[gnu::noinline, gnu::cold]] bool start_for_operation() {
  if (the_console == nullptr) start();
  return operations_on;
}

// False once the console has ended: what changes the screen is then dropped. Otherwise
// the console is at its fixed place.
bool running() {
  return operations_on || start_for_operation();
}

Console& room() {
  return *std::launder(reinterpret_cast<Console*>(console_room));
}

}  // namespace

void start(const StartOptions& options) {
  if (Console* const started = the_console) {
    started->signals.set_reset_at_exit(options.default_colours_at_exit);
    if (!started->ended) started->signals.terminal().keep_signal_keys(options.signal_keys);
    return;
  }
  // Its exit chain and its handlers come first: the console's shutdown hangs on them.
  runtime::init();
  Console& c = *new (console_room) Console(STDIN_FILENO, STDOUT_FILENO);
  c.signals.set_reset_at_exit(options.default_colours_at_exit);
  the_console = &c;

  runtime::set_emergency_shutdown(emergency_shutdown);
  runtime::add_finaliser(shut_down);
  Terminal& terminal = c.signals.terminal();
  if (terminal.output_is_terminal()) {
    c.input.serve_wakeups(c.signals.wakeup());
    if (terminal.input_is_terminal()) c.input.use_own_descriptor();
    runtime::set_job_control(before_stop, after_continue);
    runtime::set_window_change(after_resize);
    // A resize after the size was first read came before anyone listened.
    show_size(c.ansi, terminal.size());
    terminal.keep_signal_keys(options.signal_keys);
    terminal.enter_raw_mode();
    find_cursor(c);
  }
  runtime::set_standard_output(&c.output);
  if (terminal.input_is_terminal()) runtime::set_standard_input(&c.lines);
  operations_on = true;
}

std::uint8_t ScreenWidth() {
  return console_state().screen.width();
}

std::uint8_t ScreenHeight() {
  return console_state().screen.height();
}

void ClearWindow() {
  if (!running()) return;
  Busy busy(room().signals);
  room().screen.clear_window();
}

char ReadKey() {
  if (!running()) return '\0';
  Keyboard& keyboard = room().keyboard;
  const auto key = keyboard.next_key();
  runtime::note_key_read(keyboard.at_end());
  return static_cast<char>(key.value_or(0));
}

// Both look at the user, so what is held goes out first, whether they wait or not.
bool KeyPressed() {
  if (!running()) return true;
  runtime::before_wait();
  Keyboard& keyboard = room().keyboard;
  const bool waiting = keyboard.key_waiting();
  runtime::note_key_read(keyboard.at_end());
  return waiting;
}

std::optional<char> ReadKeyFor(std::chrono::milliseconds timeout) {
  if (!running()) return '\0';
  runtime::before_wait();
  Keyboard& keyboard = room().keyboard;
  KeySource& keys = room().input.keys();
  const auto key = keyboard.next_key_by(deadline_after(keys.now(), timeout));
  runtime::note_key_read(keyboard.at_end());
  if (key) return static_cast<char>(*key);
  if (keyboard.at_end()) return '\0';
  return std::nullopt;
}

bool GotoXY(std::uint8_t column, std::uint8_t row) {
  return running() && room().screen.go_to(column, row);
}

std::uint8_t WhereX() {
  const Screen& s = console_state().screen;
  return static_cast<std::uint8_t>(s.cursor_x() - s.window().left + 1);
}

std::uint8_t WhereY() {
  const Screen& s = console_state().screen;
  return static_cast<std::uint8_t>(s.cursor_y() - s.window().top + 1);
}

void DeleteLine() {
  if (!running()) return;
  Busy busy(room().signals);
  room().screen.delete_line();
}

bool Window(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  return running() && room().screen.set_window(Rect{left, top, right, bottom});
}

// Clearing to the end of the line, inserting a line, the cursor's visibility.
void ClrEol() {
  if (!running()) return;
  Busy busy(room().signals);
  room().screen.clear_to_end_of_line();
}

void InsLine() {
  if (!running()) return;
  Busy busy(room().signals);
  room().screen.insert_line();
}

namespace {

// Only a terminal has a cursor to hide.
void want_cursor_hidden(bool hidden) {
  if (running() && room().renderer == &room().ansi) room().ansi.set_cursor_hidden(hidden);
}

}  // namespace

void HideCursor() {
  want_cursor_hidden(true);
}

void ShowCursor() {
  want_cursor_hidden(false);
}

namespace {

template <typename Change>
void change_attr(Change change) {
  if (!running()) return;
  Screen& s = room().screen;
  s.set_attr(change(s.attr()));
}

}  // namespace
void TextColor(std::uint8_t colour) {
  change_attr([colour](std::uint8_t a) { return text_color(a, colour); });
}
void TextBackground(std::uint8_t colour) {
  change_attr([colour](std::uint8_t a) { return text_background(a, colour); });
}
void HighVideo() {
  change_attr(high_video);
}
void LowVideo() {
  change_attr(low_video);
}
void NormVideo() {
  change_attr(norm_video);
}

}  // namespace termdemo::console

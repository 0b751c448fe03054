#include "termdemo/console.hpp"

#include <optional>
#include <span>

#include "console/attribute.hpp"
#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/screen_write.hpp"
#include "console/signal_state.hpp"
#include "console/terminal.hpp"
#include "runtime/hooks.hpp"
#include "termdemo/text_io.hpp"

namespace con {

namespace {

// Held output goes out at once past this size, so a long run of output never waits.
constexpr std::size_t kFlushThreshold = 64 * 1024;

using Busy = SignalState::Busy;
using Event = SignalState::Event;

// What the renderer knows of the terminal's size; the model keeps the size of start-up.
void show_size(AnsiRenderer& ansi, const TerminalSize& size) {
  ansi.set_terminal_larger(size.taller, size.wider);
  ansi.set_terminal_size(size.columns, size.rows);
}

class ConsoleOutput final : public rt::OutputDevice {
 public:
  // `ansi` and `plain` are the renderer when it is that one, else null; the screen calls
  // the plain one directly.
  ConsoleOutput(SignalState& signals, Screen& screen, Renderer& renderer, AnsiRenderer* ansi,
                PlainRenderer* plain)
      : signals_(signals), screen_(screen), renderer_(renderer), ansi_(ansi), plain_(plain) {}

  void write(std::string_view bytes) override { write_pieces({&bytes, 1}); }

  // Each piece straight into the screen: the pieces need not be joined first.
  void write_pieces(std::span<const std::string_view> pieces) override {
    Busy busy(signals_);
    if (plain_ != nullptr) {
      screen_.write_pieces(pieces, *plain_);
    } else {
      screen_.write_pieces(pieces);
    }
    if (renderer_.pending().size() > kFlushThreshold) flush();
  }

  void flush() override {
    Busy busy(signals_);
    if (redraw_due()) renderer_.redraw(screen_);
    renderer_.prepare_flush(screen_);
    if (renderer_.pending().empty()) return;
    signals_.terminal().write_out(renderer_.pending());
    renderer_.mark_sent();
  }

  // From a fault's signal handler, so no allocation: the held bytes, once and only when
  // whole, then the cursor where the model has it, so the report starts where later
  // output would have.
  void send_after_fault() const {
    if (signals_.busy() || !signals_.first_fault_output()) return;
    signals_.terminal().write_out(renderer_.pending());
    Renderer::TailRoom room;
    signals_.terminal().write_out(renderer_.fault_tail(screen_, room));
  }

 private:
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
};

// Lines typed on a terminal: keys from the shared keyboard source, echoed when the
// output is that same terminal.
class ConsoleLineInput final : public rt::InputDevice {
 public:
  ConsoleLineInput(Keyboard& keyboard, ConsoleOutput& output, bool echo)
      : keyboard_(keyboard), output_(output), echo_(echo) {}

  bool read_line(std::string& line) override {
    return con::read_line(keyboard_, editor_, line, [this](std::string_view echo) {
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
};

std::optional<Console> console;

// The signal handlers' side. A termination signal only puts the settings back; a fault
// sends the held output first.
void emergency_shutdown(bool after_fault) {
  if (!console) return;
  if (after_fault) console->output.send_after_fault();
  console->signals.terminal().restore();
}

void shut_down() {
  if (!console) return;
  console->output.flush();
  console->signals.terminal().restore();
}

// While stopped the terminal has its own settings back; the screen is drawn again by the
// waiting code, woken through the pipe, or by the next flush.
void before_stop() {
  if (console) console->signals.terminal().suspend();
}

void after_continue() {
  if (!console || !console->signals.terminal().resume()) return;
  console->signals.post(Event::kContinued);
}

void after_resize() {
  if (console) console->signals.post(Event::kResized);
}

// Asks the terminal where its cursor is, the attribute reset in the same write; without
// a usable answer the cursor starts in the corner.
void find_cursor(Console& c) {
  c.ansi.start();
  const std::string question = AnsiRenderer::cursor_question();
  std::string typed_ahead;
  const auto at = c.signals.terminal().ask_cursor(c.ansi.pending(), question, typed_ahead);
  c.ansi.mark_sent();
  c.input.add_typed_ahead(typed_ahead);
  if (at && at->column >= 1 && at->column <= c.size.columns && at->row >= 1 &&
      at->row <= c.size.rows) {
    c.screen.set_cursor(at->column, at->row);
    c.ansi.set_terminal_cursor(at->column, at->row);
  } else {
    c.screen.set_cursor(1, 1);
    c.ansi.home();
  }
}

}  // namespace

void start(int in_fd, int out_fd) {
  console.emplace(in_fd, out_fd);
  Console& c = *console;

  rt::set_emergency_shutdown(emergency_shutdown);
  rt::add_finaliser(shut_down);
  Terminal& terminal = c.signals.terminal();
  if (terminal.output_is_terminal()) {
    if (c.signals.wakeup().open()) c.input.set_wake_fd(c.signals.wakeup().fd());
    rt::set_job_control(before_stop, after_continue);
    rt::set_window_change(after_resize);
    // A resize after the size was first read came before anyone listened.
    show_size(c.ansi, terminal.size());
    terminal.enter_raw_mode();
    find_cursor(c);
  }
  rt::set_standard_output(&c.output);
  if (terminal.input_is_terminal()) rt::set_standard_input(&c.lines);
}

void ClearWindow() {
  Busy busy(console->signals);
  console->screen.clear_window();
}

char ReadKey() {
  return static_cast<char>(console->keyboard.read_key());
}

void GotoXY(std::uint8_t column, std::uint8_t row) {
  console->screen.go_to(column, row);
}

std::uint8_t WhereX() {
  const Screen& s = console->screen;
  return static_cast<std::uint8_t>(s.cursor_x() - s.window().left + 1);
}

std::uint8_t WhereY() {
  const Screen& s = console->screen;
  return static_cast<std::uint8_t>(s.cursor_y() - s.window().top + 1);
}

void DeleteLine() {
  Busy busy(console->signals);
  console->screen.delete_line();
}

void Window(std::uint8_t left, std::uint8_t top, std::uint8_t right, std::uint8_t bottom) {
  console->screen.set_window(Rect{left, top, right, bottom});
}

namespace {

template <typename Change>
void change_attr(Change change) {
  Screen& s = console->screen;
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

}  // namespace con

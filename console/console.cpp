#include "termdemo/console.hpp"

#include <signal.h>

#include <optional>

#include "console/attribute.hpp"
#include "console/keyboard.hpp"
#include "console/line_editor.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/terminal.hpp"
#include "runtime/fd_io.hpp"
#include "runtime/hooks.hpp"
#include "termdemo/text_io.hpp"

namespace con {

namespace {

// Held output goes out at once past this size, so a long run of output never waits.
constexpr std::size_t kFlushThreshold = 64 * 1024;

void flush_console();

// Set by the continue after a stop: the next flush draws the whole screen again.
volatile sig_atomic_t redraw_wanted = 0;
void flush_before_wait();

// Non-zero while the held output is being changed or written: a fault handler then
// leaves it alone rather than send half-built bytes.
volatile sig_atomic_t output_busy = 0;

class BusyOutput {
 public:
  BusyOutput() { output_busy = output_busy + 1; }
  ~BusyOutput() { output_busy = output_busy - 1; }
  BusyOutput(const BusyOutput&) = delete;
  BusyOutput& operator=(const BusyOutput&) = delete;
};

class ConsoleOutput final : public rt::OutputDevice {
 public:
  ConsoleOutput(Screen& screen, Renderer& renderer) : screen_(screen), renderer_(renderer) {}
  void write(std::string_view bytes) override {
    BusyOutput busy;
    screen_.write(bytes);
    if (renderer_.buffer().size() > kFlushThreshold) flush_console();
  }
  void flush() override { flush_console(); }

 private:
  Screen& screen_;
  Renderer& renderer_;
};

// Lines typed on a terminal: keys from the shared keyboard source, echoed when the
// output is that same terminal.
class ConsoleLineInput final : public rt::InputDevice {
 public:
  ConsoleLineInput(Keyboard& keyboard, ConsoleOutput& output, bool echo)
      : keyboard_(keyboard), output_(output), echo_(echo) {}

  bool read_line(std::string& line) override {
    std::string echo;
    for (;;) {
      const auto key = keyboard_.next_key();
      if (!key) {
        line = editor_.take();
        return !line.empty();
      }
      echo.clear();
      const bool done = editor_.feed(*key, echo);
      if (echo_ && !echo.empty()) output_.write(echo);
      if (done) {
        line = editor_.take();
        return true;
      }
    }
  }

 private:
  Keyboard& keyboard_;
  ConsoleOutput& output_;
  LineEditor editor_;
  bool echo_;
};

struct Console {
  Console(int in_fd, const Terminal& term, TerminalSize size)
      : terminal(term),
        screen(size.columns, size.rows),
        renderer(terminal.output_is_terminal() ? static_cast<Renderer*>(&ansi) : &plain),
        input(in_fd, flush_before_wait),
        keyboard(input),
        output(screen, *renderer),
        lines(keyboard, output,
              terminal.output_is_terminal() && terminal.input_is_same_terminal()) {
    ansi.set_terminal_larger(size.taller, size.wider);
    screen.set_observer(renderer);
  }

  void flush() {
    BusyOutput busy;
    if (redraw_wanted && renderer == &ansi) {
      redraw_wanted = 0;
      ansi.redraw(screen);
    }
    renderer->prepare_flush(screen);
    std::string& held = renderer->buffer();
    if (held.empty()) return;
    terminal.write_out(held);
    held.clear();
  }

  Terminal terminal;
  Wakeup wakeup;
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

void flush_console() {
  if (console) console->flush();
}

// Before the program waits: output that could not be written ends it now.
void flush_before_wait() {
  flush_console();
  rt::io_check();
}

// From a signal handler, so no allocation. A termination signal only puts the settings
// back; after a fault the held output goes first, once, with the cursor where the model
// has it, so the report starts where later output would have.
volatile sig_atomic_t held_output_sent = 0;
void emergency_shutdown(bool after_fault) {
  if (!console) return;
  if (after_fault && !held_output_sent && output_busy == 0) {
    held_output_sent = 1;
    Console& c = *console;
    c.terminal.write_out(c.renderer->buffer());
    if (c.renderer == &c.ansi) {
      char move[kCursorPositionSize];
      const char* end = put_cursor_position(move, c.screen.cursor_x(), c.screen.cursor_y());
      c.terminal.write_out(std::string_view(move, static_cast<std::size_t>(end - move)));
    }
  }
  console->terminal.restore();
}

void shut_down() {
  if (!console) return;
  console->flush();
  console->terminal.restore();
}

// From signal handlers. While stopped the terminal has its own settings back; the screen
// is drawn again by the waiting code, woken through the pipe, or by the next flush.
void before_stop() {
  if (console) console->terminal.suspend();
}

void after_continue() {
  if (!console || !console->terminal.resume()) return;
  redraw_wanted = 1;
  console->wakeup.signal();
}

}  // namespace

void start(int in_fd, int out_fd) {
  Terminal terminal(in_fd, out_fd);
  const TerminalSize size = terminal.output_is_terminal() ? terminal.size() : TerminalSize{};
  console.emplace(in_fd, terminal, size);
  Console& c = *console;

  rt::set_emergency_shutdown(emergency_shutdown);
  rt::add_finaliser(shut_down);
  if (c.terminal.output_is_terminal()) {
    if (c.wakeup.open()) c.input.set_wake_fd(c.wakeup.fd());
    rt::set_job_control(before_stop, after_continue);
    c.terminal.enter_raw_mode();
    std::string typed_ahead;
    // The attribute reset and the question go out in one write.
    const auto at = c.terminal.ask_cursor("\x1b[0m", typed_ahead);
    c.input.add_typed_ahead(typed_ahead);
    if (at && at->column >= 1 && at->column <= size.columns && at->row >= 1 &&
        at->row <= size.rows) {
      c.screen.set_cursor(at->column, at->row);
      c.ansi.set_terminal_cursor(at->column, at->row);
    } else {
      c.screen.set_cursor(1, 1);
      c.ansi.buffer() += "\x1b[H";
      c.ansi.set_terminal_cursor(1, 1);
    }
  }
  rt::set_standard_output(&c.output);
  if (c.terminal.input_is_terminal()) rt::set_standard_input(&c.lines);
}

void ClearWindow() {
  BusyOutput busy;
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
  BusyOutput busy;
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

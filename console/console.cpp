#include "console.hpp"

#include <signal.h>

#include <optional>

#include "fd_io.hpp"
#include "keyboard.hpp"
#include "line_editor.hpp"
#include "render.hpp"
#include "screen.hpp"
#include "terminal.hpp"
#include "text_io.hpp"

namespace con {

namespace {

// Held output goes out at once past this size, so a long run of output never waits.
constexpr std::size_t kFlushThreshold = 64 * 1024;

void flush_console();

class ConsoleOutput final : public rt::OutputDevice {
 public:
  ConsoleOutput(Screen& screen, Renderer& renderer) : screen_(screen), renderer_(renderer) {}
  void write(std::string_view bytes) override {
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
        input(in_fd, flush_console),
        keyboard(input),
        output(screen, *renderer),
        lines(keyboard, output,
              terminal.output_is_terminal() && terminal.input_is_same_terminal()) {
    ansi.set_terminal_taller(size.taller);
    screen.set_observer(renderer);
  }

  void flush() {
    renderer->prepare_flush(screen);
    std::string& held = renderer->buffer();
    if (held.empty()) return;
    terminal.write_out(held);
    held.clear();
  }

  Terminal terminal;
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

// From a signal handler: no allocation, and the held output is sent at most once even
// when a second signal or fault interrupts the first shutdown.
volatile sig_atomic_t held_output_sent = 0;
void emergency_shutdown() {
  if (!console) return;
  if (!held_output_sent) {
    held_output_sent = 1;
    const std::string& held = console->renderer->buffer();
    console->terminal.write_out(held);
  }
  console->terminal.restore();
}

void shut_down() {
  if (!console) return;
  console->flush();
  console->terminal.restore();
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

}  // namespace con

void ClearWindow() {
  con::console->screen.clear_window();
}

char ReadKey() {
  return static_cast<char>(con::console->keyboard.read_key());
}

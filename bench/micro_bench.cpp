// Micro-benchmarks of the console's parts on fakes: the key decoder, the screen model with
// the ANSI renderer, integer reading and the 22-character double.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/keyboard.hpp"
#include "console/render.hpp"
#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "runtime/devices.hpp"
#include "runtime/number_text.hpp"
#include "support/menu_text.hpp"
#include "support/timeline_source.hpp"
#include "termdemo/text_io.hpp"

namespace {

// Arrows, Home and End, function keys in both forms, Page Up with its tilde, Alt
// letters, plain letters, the erase key, and Escape alone at the end.
const std::string kTypedKeys =
    "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[H\x1b[4~\x1b[[A\x1bOP\x1b[15~\x1b[17~\x1b[5~"
    "\x1b[2~\x1b[3~\x1bq\x1bz\x1b"
    "1hello world\x7f\r\x1b";

void BM_KeyDecoding(benchmark::State& state) {
  // All typed at once on a virtual clock: the pauses cost nothing.
  testsupport::TimelineSource source(testsupport::burst(kTypedKeys));
  std::size_t keys = 0;
  for (auto _ : state) {
    source.rewind();
    con::Keyboard keyboard(source);
    while (const auto key = keyboard.next_key()) {
      benchmark::DoNotOptimize(*key);
      ++keys;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTypedKeys.size()));
  state.counters["keys"] =
      benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KeyDecoding);

// The decoder alone, over every escape-sequence encoding after its Escape.
void BM_KeyDecoderFeed(benchmark::State& state) {
  const std::vector<std::string_view> encodings = {"[A",  "OB",  "[C",  "[H",  "[1~", "[4",
                                                   "[5",  "[2~", "[3~", "[[A", "OP",  "[15~",
                                                   "[17", "[24", "[34", "[G",  "q",   "="};
  for (auto _ : state) {
    for (const std::string_view e : encodings) {
      con::KeyDecoder decoder;
      for (const char c : e) {
        if (decoder.feed(static_cast<std::uint8_t>(c))) break;
      }
      benchmark::DoNotOptimize(decoder.outcome());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * encodings.size()));
}
BENCHMARK(BM_KeyDecoderFeed);

const std::string kParagraph =
    "We are now writing in this small window we just created, we can't get outside it when "
    "writing long lines like this one\nand\ta tab, then a second line of text that wraps "
    "and scrolls the window again\n";

// Text through the 21 by 11 window: it wraps at the window's right column and scrolls
// the window, which the renderer redraws from the cell grid.
void BM_WindowTextRendered(benchmark::State& state) {
  con::Screen screen(80, 25);
  con::AnsiRenderer ansi;
  screen.set_observer(&ansi);
  ansi.set_terminal_cursor(1, 1);
  screen.set_window(con::Rect{30, 10, 50, 20});
  std::size_t out = 0;
  for (auto _ : state) {
    screen.write(kParagraph);
    ansi.prepare_flush(screen);
    out += ansi.pending().size();
    ansi.mark_sent();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kParagraph.size()));
  state.counters["out_bytes_per_in_byte"] =
      static_cast<double>(out) / static_cast<double>(state.iterations() * kParagraph.size());
}
BENCHMARK(BM_WindowTextRendered);

const std::string kMenuText = expected::menu();

// One menu pass on the whole screen: the clear and the menu lines.
template <typename Renderer>
void BM_MenuPassRendered(benchmark::State& state) {
  con::Screen screen(80, 25);
  Renderer renderer;
  screen.set_observer(&renderer);
  std::size_t out = 0;
  for (auto _ : state) {
    screen.clear_window();
    screen.write(kMenuText);
    renderer.prepare_flush(screen);
    out += renderer.pending().size();
    renderer.mark_sent();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMenuText.size()));
  state.counters["out_bytes_per_pass"] =
      static_cast<double>(out) / static_cast<double>(state.iterations());
}
BENCHMARK_TEMPLATE(BM_MenuPassRendered, con::AnsiRenderer);
BENCHMARK_TEMPLATE(BM_MenuPassRendered, con::PlainRenderer);

// The same pass as the menu makes it: the clear, then each line as a write of its own.
template <typename Renderer>
void BM_MenuPassLineByLine(benchmark::State& state) {
  con::Screen screen(80, 25);
  Renderer renderer;
  screen.set_observer(&renderer);
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < kMenuText.size();) {
    const std::size_t end = kMenuText.find('\n', at) + 1;
    lines.push_back(std::string_view(kMenuText).substr(at, end - at));
    at = end;
  }
  for (auto _ : state) {
    screen.clear_window();
    for (const std::string_view line : lines) screen.write(line);
    renderer.prepare_flush(screen);
    benchmark::DoNotOptimize(renderer.pending().data());
    renderer.mark_sent();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kMenuText.size()));
}
BENCHMARK_TEMPLATE(BM_MenuPassLineByLine, con::AnsiRenderer);
BENCHMARK_TEMPLATE(BM_MenuPassLineByLine, con::PlainRenderer);

// The clear alone, of the whole 80 by 25 screen.
void BM_ClearWholeScreen(benchmark::State& state) {
  con::Screen screen(80, 25);
  con::PlainRenderer renderer;
  screen.set_observer(&renderer);
  for (auto _ : state) {
    screen.clear_window();
    benchmark::DoNotOptimize(screen.cell(80, 25));
  }
}
BENCHMARK(BM_ClearWholeScreen);

const std::vector<std::string_view> kNumberTexts = {
    "0",         "7",    "-12",     "+345", "2147483647", "-2147483648",
    "$7FFFFFFF", "0x1f", "%101010", "&777", "-$80000000", "123456789"};

void BM_IntegerFromText(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string_view text : kNumberTexts) {
      benchmark::DoNotOptimize(rt::integer_from_text(text));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kNumberTexts.size()));
}
BENCHMARK(BM_IntegerFromText);

// The same line again and again, as standard input.
class RepeatedLine final : public rt::InputDevice {
 public:
  explicit RepeatedLine(std::string line) : line_(std::move(line)) {}
  bool read_line(std::string& line) override {
    line = line_;
    return true;
  }

 private:
  std::string line_;
};

// read_integer through the runtime's input line: separators across lines, then a text.
void BM_ReadInteger(benchmark::State& state) {
  RepeatedLine input("  12 -34\t$7F %101 &17 2147483647 -2147483648 0x10");
  rt::set_standard_input(&input);
  for (auto _ : state) benchmark::DoNotOptimize(rt::read_integer());
  rt::set_standard_input(nullptr);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_ReadInteger);

void BM_PutDouble(benchmark::State& state) {
  const double values[] = {0.0,    1.0 / 3.0, -2.5,   715827882.333333, -715827882.666667,
                           1e-300, 1.7e308,   5e-324, 123456789.0,      -0.0};
  char text[rt::kDoubleTextSize];
  for (auto _ : state) {
    for (const double v : values) {
      benchmark::DoNotOptimize(rt::put_double(text, v));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * std::size(values)));
}
BENCHMARK(BM_PutDouble);

}  // namespace

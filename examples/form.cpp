// A form of three fields: a name, an age read as a number (an answer that is none is
// refused, and the field asked again), and a town; then a summary, and a status line
// at the foot of the screen, or just under the form when the screen is too short.
#include <cstdint>
#include <optional>
#include <string>
#include <termdemo/console.hpp>
#include <termdemo/exit.hpp>
#include <termdemo/text_io.hpp>

using namespace termdemo::console;
namespace rt = termdemo::runtime;

namespace {

constexpr std::uint8_t kLabelColumn = 3, kFieldColumn = 12, kMessageRow = 10;
constexpr std::uint8_t kStatusRow = 24;

void label(std::uint8_t row, const char* text) {
  GotoXY(kLabelColumn, row);
  TextColor(kLightCyan);
  rt::write(text);
  NormVideo();
}

// The field's text; what the user typed ends with Enter, its line end taken here.
std::string read_field(std::uint8_t row) {
  GotoXY(kFieldColumn, row);
  std::string text = rt::read_line();
  rt::discard_line();
  return text;
}

void message(const char* text) {
  GotoXY(kLabelColumn, kMessageRow);
  TextColor(kLightRed);
  rt::write(text);
  NormVideo();
  ClrEol();
}

// Asks until the answer is a number; nothing at the end of input. The answer is read as
// a line, so an empty one is refused like any other, on its own row.
std::optional<std::int32_t> read_age(std::uint8_t row) {
  for (;;) {
    GotoXY(kFieldColumn, row);
    // The last answer goes before the next is typed.
    ClrEol();
    const std::optional<std::int32_t> age = rt::parse_integer(read_field(row));
    if (age) {
      message("");
      return age;
    }
    if (rt::input_ended()) return std::nullopt;
    message("not a number, please type it again");
  }
}

}  // namespace

int main() {
  rt::init();
  start({.default_colours_at_exit = true});
  ClearWindow();
  TextColor(kYellow);
  GotoXY(kLabelColumn, 1);
  rt::write("A form of three fields; Enter ends each");
  label(3, "Name:");
  label(5, "Age:");
  label(7, "Town:");
  const std::string name = read_field(3);
  if (rt::input_ended()) rt::halt(0);
  const std::optional<std::int32_t> age = read_age(5);
  if (!age) rt::halt(0);
  const std::string town = read_field(7);
  if (rt::input_ended()) rt::halt(0);

  GotoXY(kLabelColumn, kMessageRow);
  rt::write("Thank you, ", name, ", ", *age, ", of ", town, ".");
  // A row that the screen does not have is refused: the status line then goes under the
  // form instead.
  if (!GotoXY(1, kStatusRow)) GotoXY(1, kMessageRow + 2);
  TextBackground(kBlue);
  TextColor(kWhite);
  rt::write("Saved. Press a key to end.");
  ClrEol();
  NormVideo();
  ReadKey();
  rt::write_line();
  rt::halt(0);
}

#pragma once
// What a terminal must show for a cell of the screen model, for the fuzzers that feed the
// ANSI renderer's bytes to libvterm.
#include <optional>
#include <string>

#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"
#include "vterm/vt_screen.hpp"

namespace fuzz {

// A printable character as it is, any other control byte as '?'. Not compared: NUL, which
// shows what was there, and bytes from 127 on, which show what the terminal makes of them.
inline std::optional<vtcell::Cell> shown_cell(const con::Cell& cell) {
  if (cell.ch == 0 || cell.ch >= 127) return std::nullopt;
  return vtcell::shown_as(cell.ch < ' ' ? '?' : cell.ch, cell.attr);
}

// What differs between the cell the terminal shows and the one wanted; empty when alike.
// A blank compares only its background. The emulator joins a zero-width character to the
// glyph it drew last and redraws that in the colours of the moment, even where the model
// has erased it since: such a cell is not compared.
inline std::string cell_differs(const vtcell::VtScreen& terminal, int x, int y,
                                const vtcell::Cell& want) {
  if (terminal.combined(x, y)) return {};
  const vtcell::Cell got = vtcell::compared_with(terminal.cell(x, y), want);
  if (got == want) return {};
  const auto text = [](const vtcell::Cell& c) {
    return "'" + testsupport::escaped(std::string(1, static_cast<char>(c.ch))) + "' fg " +
           std::to_string(c.fg) + " bg " + std::to_string(c.bg) + (c.bold ? " bold" : "") +
           (c.blink ? " blink" : "");
  };
  return "cell " + std::to_string(x) + "," + std::to_string(y) + ": got " + text(got) + ", want " +
         text(want);
}

}  // namespace fuzz

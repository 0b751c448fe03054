#pragma once
// How the fuzz targets that draw on libvterm log their operations and tell a failure,
// with the rows where the model and the terminal part.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/screen.hpp"
#include "console/short_names.hpp"
#include "support/escaped.hpp"
#include "vterm/vt_screen.hpp"

namespace fuzz {

// Set once, from the target's own log variable.
inline bool verbose = false;

inline void log(const std::string& line) {
  if (verbose) std::fprintf(stderr, "%s\n", line.c_str());
}

// The abort is what makes libFuzzer keep the input.
[[noreturn]] inline void fail(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  std::abort();
}

// The rows around `around`, as the model and the terminal hold them.
inline std::string rows_around(const con::Screen& model, const vtcell::VtScreen& terminal,
                               int around) {
  std::string out;
  for (int y = std::max(1, around - 3); y <= std::min(terminal.rows(), around + 3); ++y) {
    std::string model_row;
    for (int x = 1; x <= model.width() && y <= model.height(); ++x) {
      model_row.push_back(static_cast<char>(
          model.cell(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)).ch));
    }
    out += std::to_string(y) + " model |" + testsupport::escaped(model_row) + "|\n";
    out += std::to_string(y) + " term  |" + terminal.row_text(y) + "|\n";
  }
  return out;
}

}  // namespace fuzz

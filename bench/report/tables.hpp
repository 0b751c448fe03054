#pragma once
// The bench's tables in Markdown, made from its JSON (the "program" part of
// bench/results.json), so a run prints them and the documentation shows them alike.
#include <string>
#include <vector>

#include "json_value.hpp"
#include "stats.hpp"

namespace benchreport {

// A table in Markdown, the first column to the left, the others to the right.
class Table {
 public:
  explicit Table(std::vector<std::string> header) : rows_{std::move(header)} {}
  void row(std::vector<std::string> cells);
  // Ends with an empty line.
  std::string text() const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

// Readings of the JSON; a missing figure reads as 0, a missing spread as no runs.
double number_at(const benchjson::Value& v, const std::string& path);
benchstats::Spread spread_at(const benchjson::Value& v, const std::string& path);
// "490 B / 1 w" of an output's bytes and writes.
std::string bytes_writes_at(const benchjson::Value& v, const std::string& path);
// "0.000 / 0" of a CPU use's milliseconds and wake-ups.
std::string cpu_at(const benchjson::Value& v, const std::string& path);

// termdemo next to the curses menu; termdemo alone; start-up by the way it is linked;
// the plain-text path. Each is empty when its part of the JSON is missing.
std::string terminal_table(const benchjson::Value& program);
std::string termdemo_table(const benchjson::Value& program);
std::string link_table(const benchjson::Value& program);
std::string plain_table(const benchjson::Value& program);
// The window's text, the paste, the redraw and the long line.
std::string growth_table(const benchjson::Value& program);
// All five: the terminal's, termdemo's, the links', the growing costs', the plain path's.
std::string figure_tables(const benchjson::Value& program);

}  // namespace benchreport

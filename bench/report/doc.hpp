#pragma once
// The generated parts of docs/performance.md: the goal table and the figure tables, each
// between a pair of marker lines, remade from bench/results.json and the goal table.
#include <optional>
#include <string>

#include "json_value.hpp"

namespace benchreport {

// `doc` with what lies between each pair of markers made from `results` (the whole of
// bench/results.json); nothing when a pair of markers is missing.
std::optional<std::string> with_tables(const std::string& doc, const benchjson::Value& results);

}  // namespace benchreport

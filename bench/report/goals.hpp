#pragma once
// The bench's goals: one table of data, read by bench/run --check, by the goal table the
// bench prints and by the one in docs/performance.md. Each goal is judged from the bench's
// JSON (the "program" part of bench/results.json), so a stored run is judged as a fresh one.
#include <string>
#include <vector>

#include "json_value.hpp"

namespace benchreport {

struct Verdict {
  std::string figure;
  std::string wanted;
  std::string measured;
  bool met = false;
};

// Every goal whose figures' part of the JSON ("terminal", "plain_text") is there.
std::vector<Verdict> judge(const benchjson::Value& program);
// The goal table in Markdown, ending with an empty line.
std::string goal_table(const std::vector<Verdict>& verdicts);
bool all_met(const std::vector<Verdict>& verdicts);

}  // namespace benchreport

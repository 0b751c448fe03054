#pragma once
// The figures as JSON, the form the bench's tables, its goals and bench/results.json are
// made from.
#include <string>
#include <vector>

#include "figures.hpp"
#include "goals.hpp"
#include "stats.hpp"

namespace benchfigures {

// An object written member by member; nested objects between begin and end.
class Json {
 public:
  void begin(const std::string& key) {
    item(key);
    text_ += "{";
    first_ = true;
  }
  void end() {
    text_ += "}";
    first_ = false;
  }
  void number(const std::string& key, double value) {
    item(key);
    text_ += benchstats::fixed(value, 3);
  }
  void integer(const std::string& key, long value) {
    item(key);
    text_ += std::to_string(value);
  }
  void boolean(const std::string& key, bool value) {
    item(key);
    text_ += value ? "true" : "false";
  }
  void string(const std::string& key, const std::string& value) {
    item(key);
    text_ += "\"" + value + "\"";
  }
  void output(const std::string& key, const Output& o) {
    begin(key);
    integer("bytes", o.bytes);
    integer("writes", o.writes);
    end();
  }
  void cpu(const std::string& key, const CpuUse& c) {
    begin(key);
    number("cpu_ms", c.cpu_ms);
    integer("wakeups", c.wakeups);
    integer("clock_ticks", c.ticks);
    end();
  }
  std::string text() const { return "{" + text_ + "}\n"; }

 private:
  void item(const std::string& key) {
    if (!first_) text_ += ",";
    first_ = false;
    text_ += "\"" + key + "\":";
  }
  std::string text_;
  bool first_ = true;
};

// What the figures were taken with, and the least a menu pass can send.
void json_settings(Json& j, const Settings& settings);
// termdemo and the programs beside it on the terminal, and the plain-text path.
void json_terminal(Json& j, const Measured& m);
void json_plain(Json& j, const benchplain::Figures& plain);
// The costs that grow with the work.
void json_growth(Json& j, const Growth& g);
// Each goal's measured text and whether it was met.
void json_goals(Json& j, const std::vector<benchreport::Verdict>& verdicts);

}  // namespace benchfigures

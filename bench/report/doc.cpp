/*
 * Puts freshly made tables into a copy of the document. The run's line, goal table and figure
 * tables are built from the stored results, and each body replaces the lines between its begin and
 * end markers. Both replacements must succeed, or the caller gets nothing rather than a
 * half-remade document.
 */
#include "doc.hpp"

#include "goals.hpp"
#include "tables.hpp"

namespace benchreport {

namespace {

using benchjson::Value;

// An absent key shows as "?", and a number loses its decimals: 2.7 becomes 2.
std::string text_at(const Value& v, const char* key) {
  const Value* at = v.find(key);
  if (at == nullptr) return "?";
  if (const std::string* s = at->string()) return *s;
  return std::to_string(static_cast<long>(at->number().value_or(0)));
}

// Replaces the lines between "<!-- begin NAME ... -->" and "<!-- end NAME -->".
bool replace_between(std::string& doc, const std::string& name, const std::string& body) {
  const std::string begin = "<!-- begin " + name;
  const std::string end = "<!-- end " + name + " -->";
  const std::size_t from = doc.find(begin);
  if (from == std::string::npos) return false;
  const std::size_t body_at = doc.find('\n', from);
  const std::size_t to = doc.find(end, from);
  // The end marker must lie on a later line than the begin marker; both marker lines stay, so the
  // next remake finds them again.
  if (body_at == std::string::npos || to == std::string::npos || to < body_at) return false;
  doc.replace(body_at + 1, to - body_at - 1, body);
  return true;
}

}  // namespace

std::optional<std::string> with_tables(const std::string& doc, const Value& results) {
  const Value* program = results.find("program");
  const Value empty;
  const Value& p = program != nullptr ? *program : empty;
  const std::string run = "Run of " + text_at(results, "date") + " (" + text_at(results, "cpus") +
                          " CPUs, load average " + text_at(results, "load_average") +
                          "), 80 by 25, `TERM=" + text_at(p, "term") + "`:\n\n";
  std::string out = doc;
  if (!replace_between(out, "goals", run + goal_table(judge(p))) ||
      !replace_between(out, "figures", figure_tables(p))) {
    return std::nullopt;
  }
  return out;
}

}  // namespace benchreport

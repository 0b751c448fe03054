#pragma once
// A JSON document read back: what the bench's tables, goals and documentation are made
// from, so that each figure is formatted in one place whether it was measured just now or
// read from bench/results.json. Objects keep their members in the order written.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace benchjson {

class Value {
 public:
  enum class Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };

  // The document in `text`; nothing when it is no JSON.
  static std::optional<Value> parse(std::string_view text);

  Kind kind() const { return kind_; }
  // A member of an object, or nothing (a missing member, or no object).
  const Value* find(std::string_view key) const;
  // Members along a path of keys separated by '.' (names of programs hold blanks and '/').
  const Value* at_path(std::string_view path) const;
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

  std::optional<double> number() const;
  std::optional<bool> boolean() const;
  const std::string* string() const;

 private:
  friend class Parser;
  Kind kind_ = Kind::kNull;
  bool boolean_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

}  // namespace benchjson

/*
 * Reads JSON text into a tree of Value nodes by recursive descent and answers lookups in that
 * tree. One Parser lives for one call of Value::parse: at_ is its only moving state, parse_value
 * picks a branch from the next character, and the array and object branches call it again for
 * their children. A false result passes straight up, so the caller gets a whole tree or nothing.
 */
#include "json_value.hpp"

#include <cstdlib>

namespace benchjson {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::optional<Value> document() {
    Value value;
    if (!parse_value(value, 0)) return std::nullopt;
    skip_blanks();
    if (at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Deeper than any document the bench writes; a limit keeps a broken file from the stack.
  static constexpr int kDepth = 64;

  void skip_blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  bool take(char c) {
    skip_blanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool take_word(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  bool parse_value(Value& value, int depth) {
    skip_blanks();
    // The root is at depth 0 and each container adds 1, so values at depth 64 are still read and
    // one at 65 ends the parse.
    if (at_ >= text_.size() || depth > kDepth) return false;
    switch (text_[at_]) {
      case '{':
        return parse_object(value, depth);
      case '[':
        return parse_array(value, depth);
      case '"':
        value.kind_ = Value::Kind::kString;
        return parse_string(value.string_);
      case 't':
      case 'f':
        value.kind_ = Value::Kind::kBoolean;
        value.boolean_ = text_[at_] == 't';
        return take_word(value.boolean_ ? "true" : "false");
      case 'n':
        // A Value starts as kNull and each one passed in is new, so no kind is set here.
        return take_word("null");
      default:
        return parse_number(value);
    }
  }

  bool parse_number(Value& value) {
    // strtod needs a terminated string, which a view can't promise, so a short copy is read and
    // at_ moves by the length used.
    const std::string rest(text_.substr(at_, 64));
    char* end = nullptr;
    value.number_ = std::strtod(rest.c_str(), &end);
    if (end == rest.c_str()) return false;
    at_ += static_cast<std::size_t>(end - rest.c_str());
    value.kind_ = Value::Kind::kNumber;
    return true;
  }

  // Escapes as the bench and Google Benchmark write them; \u only for ASCII.
  bool parse_string(std::string& out) {
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\') {
        if (at_ >= text_.size()) return false;
        const char e = text_[at_++];
        if (e == 'u') {
          if (at_ + 4 > text_.size()) return false;
          c = static_cast<char>(
              std::strtol(std::string(text_.substr(at_, 4)).c_str(), nullptr, 16));
          at_ += 4;
        } else {
          c = e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      }
      out.push_back(c);
    }
    // The loop stops at a quote or at the end, so take skips no blanks here and fails on an
    // unclosed string.
    return take('"');
  }

  bool parse_array(Value& value, int depth) {
    ++at_;
    value.kind_ = Value::Kind::kArray;
    if (take(']')) return true;
    do {
      value.items_.emplace_back();
      // Nested values grow only their own items_, so this reference stays good. After a trailing
      // comma the ']' reaches parse_number and fails, so "[1,]" is refused.
      if (!parse_value(value.items_.back(), depth + 1)) return false;
    } while (take(','));
    return take(']');
  }

  bool parse_object(Value& value, int depth) {
    ++at_;
    value.kind_ = Value::Kind::kObject;
    if (take('}')) return true;
    do {
      std::string key;
      skip_blanks();
      if (at_ >= text_.size() || text_[at_] != '"' || !parse_string(key) || !take(':')) {
        return false;
      }
      value.members_.emplace_back(std::move(key), Value());
      if (!parse_value(value.members_.back().second, depth + 1)) return false;
    } while (take(','));
    return take('}');
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::optional<Value> Value::parse(std::string_view text) {
  return Parser(text).document();
}

// Members are searched in written order, so the first of two equal keys wins; other kinds have no
// members and give nullptr.
const Value* Value::find(std::string_view key) const {
  for (const auto& [name, value] : members_) {
    if (name == key) return &value;
  }
  return nullptr;
}

// For "a.b" it finds "a", then "b" within it; an empty path gives this Value itself, and a key
// holding a '.' can't be reached.
const Value* Value::at_path(std::string_view path) const {
  const Value* value = this;
  while (value != nullptr && !path.empty()) {
    const std::size_t slash = path.find('.');
    value = value->find(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return value;
}

std::optional<double> Value::number() const {
  if (kind_ != Kind::kNumber) return std::nullopt;
  return number_;
}

std::optional<bool> Value::boolean() const {
  if (kind_ != Kind::kBoolean) return std::nullopt;
  return boolean_;
}

const std::string* Value::string() const {
  return kind_ == Kind::kString ? &string_ : nullptr;
}

}  // namespace benchjson

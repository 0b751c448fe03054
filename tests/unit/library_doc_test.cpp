// The key table of docs/library.md is the decoder's: every encoding the page lists gives
// what the page says, the keys marked at their last digit are, and every encoding the
// decoder knows is on the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.hpp"
#include "console/short_names.hpp"
#include "known_keys.hpp"
#include "support/escaped.hpp"

namespace {

using testsupport::escaped;
using unittest::decoded;
using Keys = std::vector<int>;

// What the page says a listed encoding gives, and whether the key counts at its digit.
struct Listed {
  Keys keys;
  bool at_digit = false;
  std::string named;  // the installed header's name for the key, when it has one
};
// By the bytes after the Escape.
using Table = std::map<std::string, Listed>;

std::vector<std::string> cells_of(std::string_view row) {
  std::vector<std::string> cells;
  std::stringstream in{std::string(row)};
  std::string cell;
  std::getline(in, cell, '|');  // before the first bar
  while (std::getline(in, cell, '|')) {
    const auto first = cell.find_first_not_of(' ');
    const auto last = cell.find_last_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
  }
  if (!cells.empty() && cells.back().empty()) cells.pop_back();
  return cells;
}

// The texts of the code spans in `cell`, each with what follows it up to the next one.
std::vector<std::pair<std::string, std::string>> code_spans(const std::string& cell) {
  std::vector<std::pair<std::string, std::string>> spans;
  std::size_t at = 0;
  while ((at = cell.find('`', at)) != std::string::npos) {
    const std::size_t end = cell.find('`', at + 1);
    if (end == std::string::npos) break;
    const std::size_t next = cell.find('`', end + 1);
    spans.emplace_back(cell.substr(at + 1, end - at - 1),
                       cell.substr(end + 1, next == std::string::npos ? next : next - end - 1));
    at = end + 1;
  }
  return spans;
}

// "0, then 72", "0, then 16 to 25" (one code per key of the row), "`5` alone".
std::vector<Keys> results(const std::string& cell, std::size_t count) {
  std::vector<Keys> keys;
  if (cell.ends_with(" alone")) {
    const auto spans = code_spans(cell);
    if (spans.size() == 1 && spans[0].first.size() == 1) {
      keys.push_back({static_cast<unsigned char>(spans[0].first[0])});
    }
    return keys;
  }
  int first = 0, last = 0;
  if (std::sscanf(cell.c_str(), "0, then %d to %d", &first, &last) == 2) {
    for (int code = first; code <= last; ++code) keys.push_back({0, code});
  } else if (std::sscanf(cell.c_str(), "0, then %d", &first) == 1) {
    keys.push_back({0, first});
  }
  if (keys.size() != count) keys.clear();
  return keys;
}

// "Esc [ 1 5 ~" is the bytes "[15~" after the Escape.
std::string after_escape(const std::string& written) {
  std::stringstream in(written);
  std::string word, bytes;
  in >> word;
  if (word != "Esc") return {};
  while (in >> word) bytes += word;
  return bytes;
}

// The rows of the tables under the headings "### Special keys" and "### Alt keys".
Table listed_on_page() {
  std::ifstream page(LIBRARY_DOC_PATH);
  EXPECT_TRUE(page) << LIBRARY_DOC_PATH;
  Table table;
  std::string line, section;
  while (std::getline(page, line)) {
    if (line.starts_with("#")) section = line;
    if (!line.starts_with("| ") || line.starts_with("| key ") || line.starts_with("| Alt with"))
      continue;
    const std::vector<std::string> cells = cells_of(line);
    if (section == "### Special keys" && (cells.size() == 3 || cells.size() == 4)) {
      const auto spans = code_spans(cells[1]);
      const auto keys = results(cells[2], 1);
      const auto named = cells.size() == 4 ? code_spans(cells[3]) : decltype(spans){};
      EXPECT_FALSE(spans.empty() || keys.empty()) << line;
      if (keys.empty()) continue;
      for (const auto& [written, after] : spans) {
        const std::string bytes = after_escape(written);
        EXPECT_FALSE(bytes.empty()) << line;
        EXPECT_EQ(table.count(bytes), 0u) << "listed twice: " << written;
        table[bytes] = {keys[0], after.starts_with("†"), named.empty() ? "" : named[0].first};
      }
    } else if (section == "### Alt keys" && cells.size() == 2) {
      const auto spans = code_spans(cells[0]);
      const auto keys = results(cells[1], spans.size());
      EXPECT_FALSE(keys.empty()) << line;
      for (std::size_t i = 0; i < keys.size(); ++i) table[spans[i].first] = {keys[i], false, ""};
    }
  }
  return table;
}

TEST(LibraryPage, EveryListedEncodingGivesWhatThePageSays) {
  const Table table = listed_on_page();
  // 42 encodings of special keys and 38 Alt keys.
  EXPECT_EQ(table.size(), 80u);
  for (const auto& [bytes, listed] : table) {
    EXPECT_EQ(decoded(bytes), listed.keys) << "Esc " << escaped(bytes);
    if (!bytes.ends_with('~')) continue;
    // Marked or not, the byte after the last digit tells: any byte there counts for a
    // marked key, and only the ~ for the others.
    std::string other = bytes;
    other.back() = 'x';
    if (listed.at_digit) {
      EXPECT_EQ(decoded(other), listed.keys) << "Esc " << escaped(other) << " counts at its digit";
    } else {
      EXPECT_NE(decoded(other), listed.keys) << "Esc " << escaped(other) << " needs its ~";
    }
  }
}

TEST(LibraryPage, ListsEveryEncodingTheDecoderKnows) {
  const Table table = listed_on_page();
  const std::vector<std::string> found = unittest::known_encodings();
  EXPECT_EQ(found.size(), table.size());
  for (const std::string& encoding : found) {
    EXPECT_EQ(table.count(encoding), 1u) << "Esc " << escaped(encoding) << " is not on the page";
  }
}

// Each named key on the page, on the rows of its key, and no other row with a name.
TEST(LibraryPage, NamesEachSpecialKeyOnItsRows) {
  const Table table = listed_on_page();
  std::map<std::string, int> rows_named;
  for (const auto& [bytes, listed] : table) {
    if (!listed.named.empty()) ++rows_named[listed.named];
  }
  for (const unittest::NamedKey& named : unittest::kNamedSpecialKeys) {
    const std::string name(named.name);
    const auto listed = table.find(std::string(named.after_escape));
    ASSERT_NE(listed, table.end()) << name;
    EXPECT_EQ(listed->second.named, name) << "Esc " << escaped(listed->first);
    EXPECT_EQ(listed->second.keys, (Keys{0, static_cast<unsigned char>(named.key)})) << name;
    rows_named.erase(name);
  }
  EXPECT_TRUE(rows_named.empty()) << rows_named.begin()->first << " is no name of the header";
}

}  // namespace

// The installed header's names for keys and colours: each key's name is the code the
// decoder gives for it, every special key of the decoder has a name, and the colours'
// names follow the attribute rules and show as the terminal colour they are called.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "all_keys.hpp"
#include "console/attribute.hpp"
#include "console/codes.hpp"
#include "console/short_names.hpp"
#include "known_keys.hpp"
#include "support/escaped.hpp"
#include "support/timeline_source.hpp"

namespace {

using unittest::decoded;
using unittest::kNamedSpecialKeys;

int code_of(char key) {
  return static_cast<unsigned char>(key);
}

TEST(NamedKeys, EachSpecialKeyIsTheCodeTheDecoderGives) {
  for (const unittest::NamedKey& named : kNamedSpecialKeys) {
    EXPECT_EQ(decoded(std::string(named.after_escape)), (std::vector<int>{0, code_of(named.key)}))
        << named.name;
  }
}

// A key added to the decoder's table without a name fails here. Alt keys (one byte after
// the Escape) have no names.
TEST(NamedKeys, EverySpecialKeyOfTheDecoderHasAName) {
  std::set<int> named;
  for (const unittest::NamedKey& key : kNamedSpecialKeys) named.insert(code_of(key.key));
  EXPECT_EQ(named.size(), std::size(kNamedSpecialKeys)) << "two names for one code";
  int special = 0;
  for (const std::string& encoding : unittest::known_encodings()) {
    const std::vector<int> keys = decoded(encoding);
    if (encoding.size() == 1 || keys.size() != 2 || keys[0] != 0) continue;
    ++special;
    EXPECT_EQ(named.count(keys[1]), 1u) << "Esc " << testsupport::escaped(encoding);
  }
  EXPECT_EQ(special, 41);
}

TEST(NamedKeys, OrdinaryKeysAreTheirBytes) {
  struct Row {
    const char* typed;
    char key;
  };
  const Row rows[] = {{"\r", con::kKeyEnter},
                      {"\t", con::kKeyTab},
                      {"\x08", con::kKeyBackspace},
                      {"\x7f", con::kKeyBackspace},
                      {"\x1b", con::kKeyEscape}};
  for (const Row& row : rows) {
    testsupport::TimelineSource source(testsupport::burst(row.typed));
    con::Keyboard keyboard(source);
    EXPECT_EQ(unittest::all_keys(keyboard), (std::vector<int>{code_of(row.key)}))
        << testsupport::escaped(row.typed);
  }
}

// Each dark colour by name shows as the terminal's palette colour of that name, and its
// light twin is the same colour bright; as a background the light half folds onto the
// dark one.
TEST(NamedColours, FollowTheAttributeRules) {
  struct Row {
    const char* name;
    std::uint8_t dark, light;
    std::uint8_t palette;  // the ANSI colour number the name means
  };
  const Row rows[] = {
      {"black", con::kBlack, con::kDarkGrey, 0},
      {"blue", con::kBlue, con::kLightBlue, 4},
      {"green", con::kGreen, con::kLightGreen, 2},
      {"cyan", con::kCyan, con::kLightCyan, 6},
      {"red", con::kRed, con::kLightRed, 1},
      {"magenta", con::kMagenta, con::kLightMagenta, 5},
      {"brown", con::kBrown, con::kYellow, 3},
      {"grey", con::kLightGrey, con::kWhite, 7},
  };
  std::set<int> attrs;
  for (const Row& row : rows) {
    const std::uint8_t dark = con::text_color(con::kDefaultAttr, row.dark);
    const std::uint8_t light = con::text_color(con::kDefaultAttr, row.light);
    EXPECT_EQ(con::kPalette[con::colour_of(dark)], row.palette) << row.name;
    EXPECT_FALSE(con::is_bright(dark)) << row.name;
    EXPECT_EQ(con::colour_of(light), con::colour_of(dark)) << row.name;
    EXPECT_TRUE(con::is_bright(light)) << row.name;
    EXPECT_FALSE(con::blinks(light)) << row.name;
    EXPECT_EQ(con::text_background(con::kDefaultAttr, row.light),
              con::text_background(con::kDefaultAttr, row.dark))
        << row.name;
    EXPECT_EQ(con::background_of(con::text_background(0, row.dark)), row.dark) << row.name;
    attrs.insert(dark);
    attrs.insert(light);
    // Blink added to a name keeps the colour.
    const std::uint8_t blinking =
        con::text_color(con::kDefaultAttr, static_cast<std::uint8_t>(row.light + con::kBlink));
    EXPECT_TRUE(con::blinks(blinking)) << row.name;
    EXPECT_EQ(blinking & con::kForegroundMask, light & con::kForegroundMask) << row.name;
  }
  EXPECT_EQ(attrs.size(), 16u) << "sixteen names, sixteen foregrounds";
}

}  // namespace

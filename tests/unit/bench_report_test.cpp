// The bench's own reading of its figures: the JSON read back, the goals judged from it,
// and the documentation's generated parts replaced between their markers only.
#include <gtest/gtest.h>

#include <string>

#include "doc.hpp"
#include "goals.hpp"
#include "json_value.hpp"

namespace {

using benchjson::Value;

// Bad JSON is recorded as a failure and an empty Value is returned, since a fatal assertion cannot
// be used in a function that returns a value. The calling test therefore runs on.
Value parsed(const std::string& text) {
  auto value = Value::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value();
}

// Only the median varies; the quartiles stay at 0.5 and 1.5, so a verdict that changes between
// calls follows the median.
std::string spread(double median) {
  return R"({"median":)" + std::to_string(median) +
         R"(,"first_quartile":0.5,"third_quartile":1.5,"runs":5})";
}

// termdemo alone on the terminal, with the figures of one goal of each kind.
std::string terminal(double start_ratio, const std::string& more = "") {
  // The extra text lands inside the termdemo object, right after its last member, so it must be
  // empty or begin with a comma.
  return R"({"terminal":{"termdemo":{"time_to_first_menu_to_curses":)" + spread(start_ratio) +
         R"(,"menu_pass":{"bytes":490,"writes":1},"echo_of_one_key":{"bytes":1,"writes":2},)"
         R"("peak_rss_kib":900)" +
         more + R"(},"curses menu":{"peak_rss_kib":1000}}})";
}

// Finds the first verdict with this figure and, unless the wanted text is empty, that text too.
// The pointer refers into the caller's vector, which must outlive it, and is null when nothing
// matches, so tests assert on it before reading.
const benchreport::Verdict* goal(const std::vector<benchreport::Verdict>& verdicts,
                                 const std::string& figure, const std::string& wanted = "") {
  for (const auto& v : verdicts) {
    if (v.figure == figure && (wanted.empty() || v.wanted == wanted)) return &v;
  }
  return nullptr;
}

TEST(BenchJson, ReadsWhatTheBenchWrites) {
  // The names come as b, a, t, so a reader that sorted its members would fail the check on the
  // first one.
  const Value v = parsed(R"({"b":{"x y, z":[1,{"q":"a\"b\u0041"}]},"a":-1.5e2,"t":true})");
  ASSERT_EQ(v.members().size(), 3u);
  EXPECT_EQ(v.members()[0].first, "b");  // in the order written
  EXPECT_EQ(v.at_path("a")->number(), -150.0);
  EXPECT_EQ(v.at_path("t")->boolean(), true);
  // A path is split at dots only, so a name with a comma and a space is one step. Pointers are
  // compared, so both lookups must reach the same element, not an equal one.
  EXPECT_EQ(v.at_path("b.x y, z"), v.find("b")->find("x y, z"));
  EXPECT_EQ(v.at_path("b.nothing"), nullptr);
  // In turn: empty input, an unclosed object, a missing value, a trailing comma, a missing comma,
  // and text left over after a complete value.
  for (const char* broken : {"", "{", R"({"a":})", R"({"a":1,})", "[1 2]", R"({"a":1} x)"}) {
    EXPECT_FALSE(Value::parse(broken).has_value()) << broken;
  }
}

TEST(BenchGoals, EachKindJudgedAtItsLimit) {
  // The limit itself counts as met. The same rows serve a second goal with 0.6 added, so 1.49, 1.5
  // and 1.51 are tried against 1.5; to_string's six decimals hide the rounding error of the sum.
  const struct {
    double value;
    bool met;
  } cases[] = {{0.89, true}, {0.9, true}, {0.91, false}};
  for (const auto& c : cases) {
    const auto verdicts = benchreport::judge(parsed(terminal(c.value)));
    const auto* start = goal(verdicts, "start-up, the normal build", "<= 0.9x the curses menu");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->met, c.met) << start->measured;
    // A figure with decimals, at most its limit.
    const auto window = benchreport::judge(parsed(R"({"window_text":{"bytes_per_byte_written":)" +
                                                  std::to_string(c.value + 0.6) + "}}"));
    const auto* bytes = goal(window, "text in a window: bytes sent per byte written");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->wanted, "<= 1.5");
    EXPECT_EQ(bytes->met, c.met) << bytes->measured;
  }
  const auto verdicts = benchreport::judge(parsed(terminal(0.5)));
  const auto* pass = goal(verdicts, "kept: a menu pass");
  ASSERT_NE(pass, nullptr);
  EXPECT_EQ(pass->wanted, "490 B in 1 write");
  EXPECT_TRUE(pass->met) << pass->measured;
  const auto* echo = goal(verdicts, "kept: the echo of a key");
  ASSERT_NE(echo, nullptr);
  // The sample has one byte sent in two writes, so the byte count alone does not satisfy this
  // goal.
  EXPECT_FALSE(echo->met) << "two writes for one key";
  const auto* memory = goal(verdicts, "peak memory at the prompt, normal build");
  ASSERT_NE(memory, nullptr);
  // 900 KiB against the curses menu's 1000 KiB.
  EXPECT_EQ(memory->measured, "0.90x");
  EXPECT_TRUE(memory->met);
  // The failed echo is enough to make the whole run fail, though other goals are met.
  EXPECT_FALSE(benchreport::all_met(verdicts));
}

TEST(BenchGoals, EveryYesNeededAndEachNoNamed) {
  const auto verdicts = benchreport::judge(parsed(
      terminal(0.5, R"(,"redraw_exact":{"after_continue":false,"after_resize_to_60x20":true,)"
                    R"("after_resize_to_80x25":false})")));
  const auto* exact = goal(verdicts,
                           "kept: the screen drawn again exactly after a continue and "
                           "resizes");
  ASSERT_NE(exact, nullptr);
  // Only the checks that came out false are listed; the resize to 60x20 was true and is left out.
  EXPECT_EQ(exact->measured, "NO: after_continue, after_resize_to_80x25");
  EXPECT_FALSE(exact->met);
  // Two figures for one goal: both must be yes.
  for (const bool large : {false, true}) {
    const auto paste = benchreport::judge(parsed(
        R"({"paste":{"255x255":{"bytes":1000,"screen_as_typed":true},"1000x1000":{"bytes":1100,)"
        R"("screen_as_typed":)" +
        std::string(large ? "true" : "false") + "}}}"));
    const auto* screen = goal(paste, "large terminals: the screen after the paste, both sizes");
    ASSERT_NE(screen, nullptr);
    // The smaller size is true in both rounds, so a verdict that looked at it alone would fail the
    // round where the larger is false.
    EXPECT_EQ(screen->met, large);
    const auto* bytes = goal(paste, "large terminals: a paste at the menu, 1000x1000");
    ASSERT_NE(bytes, nullptr);
    // The larger terminal's bytes over the smaller one's: 1100 / 1000.
    EXPECT_EQ(bytes->measured, "1.10x");
    EXPECT_TRUE(bytes->met);
  }
}

TEST(BenchGoals, WhatWasNotMeasuredIsSaidSoAndNotMet) {
  // The sample has no static build, yet its goal must still be listed, with the reason it has no
  // figure.
  const auto verdicts = benchreport::judge(parsed(terminal(0.5)));
  const auto* static_start = goal(verdicts, "start-up, the static PIE");
  ASSERT_NE(static_start, nullptr);
  EXPECT_EQ(static_start->wanted, "<= 1.0x the asking floor's static PIE");
  EXPECT_EQ(static_start->measured, "not measured (no --static-termdemo)");
  EXPECT_FALSE(static_start->met);
  // An empty section is enough to bring in its three goals, each reported as unmeasured.
  const auto redraw = benchreport::judge(parsed(R"({"redraw":{}})"));
  ASSERT_EQ(redraw.size(), 3u);
  for (const auto& v : redraw) {
    EXPECT_EQ(v.measured, "not measured (no bench/redraw_cells, or no valgrind)") << v.figure;
    EXPECT_FALSE(v.met);
  }
  // A run of the plain-text path alone is judged on its goals alone.
  const auto plain = benchreport::judge(
      parsed(R"({"plain_text":{"same_bytes":true,"termdemo":{"instructions_per_pass":2100.4}}})"));
  // The checks below go by index, so they depend on the order in which judge lists these goals.
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0].figure, "plain path, instructions a pass");
  EXPECT_EQ(plain[0].wanted, "<= 2,100");
  // 2100.4 misses a limit of 2,100, so the figure is not rounded to a whole number before it is
  // compared.
  EXPECT_FALSE(plain[0].met) << plain[0].measured;
  EXPECT_EQ(plain[1].measured, "not measured (no valgrind, or --no-callgrind)");
  EXPECT_FALSE(plain[1].met);
  EXPECT_TRUE(plain[2].met);
}

TEST(BenchDoc, OnlyBetweenTheMarkers) {
  const Value results =
      parsed(R"({"date":"D","cpus":2,"load_average":"1 2 3","program":)" + terminal(0.5) + "}");
  const std::string doc =
      "prose before\n<!-- begin goals: note -->\nold goals\n<!-- end goals -->\nbetween\n"
      "<!-- begin figures -->\nold figures\n<!-- end figures -->\nprose after\n";
  const auto made = benchreport::with_tables(doc, results);
  ASSERT_TRUE(made.has_value());
  EXPECT_TRUE(made->starts_with("prose before\n<!-- begin goals: note -->\nRun of D (2 CPUs"));
  EXPECT_NE(made->find("| kept: a menu pass"), std::string::npos);
  // Both replaced bodies contain this word and the prose around them does not, so one search
  // covers both. The generated tables must not contain these letters either, even inside a longer
  // word.
  EXPECT_EQ(made->find("old"), std::string::npos);
  EXPECT_NE(made->find("<!-- end goals -->\nbetween\n<!-- begin figures -->\n"), std::string::npos);
  EXPECT_TRUE(made->ends_with("<!-- end figures -->\nprose after\n"));
  // With the last end marker cut off, the result is nullopt, not a document with only its first
  // part replaced.
  EXPECT_EQ(benchreport::with_tables(made->substr(0, made->find("<!-- end figures")), results),
            std::nullopt);
  // Running it on its own output changes nothing, which requires the markers, the note in the
  // first one included, to survive each pass.
  EXPECT_EQ(benchreport::with_tables(*made, results), made);
}

}  // namespace

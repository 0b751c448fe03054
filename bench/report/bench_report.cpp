// The bench's tables and goals from a stored run, bench/results.json: printed, judged
// (--check fails on a missed goal), or written into docs/performance.md between its markers
// (--doc), or compared with what is there (--check-doc, a test).
//
// Usage: bench_report RESULTS [--check] [--doc FILE | --check-doc FILE]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "doc.hpp"
#include "goals.hpp"
#include "json_value.hpp"
#include "tables.hpp"

namespace {

// Reads in binary, so the text compares byte for byte with the remade document. A file that does
// not open leaves `text` empty and gives false.
bool read_file(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

// Returns 1 so that a caller can report and set the exit status in one return statement.
int fail(const std::string& what) {
  std::fprintf(stderr, "bench_report: %s\n", what.c_str());
  return 1;
}

int update_doc(const benchjson::Value& results, const std::string& path, bool check_only) {
  std::string doc;
  if (!read_file(path, doc)) return fail("cannot read " + path);
  // The whole document is remade in memory before the file is opened for writing, so missing
  // markers leave it untouched.
  const auto made = benchreport::with_tables(doc, results);
  if (!made) return fail(path + " lacks the <!-- begin goals/figures --> and <!-- end --> markers");
  if (check_only) {
    if (*made == doc) return 0;
    return fail(
        path + " does not show " +
        "the run in bench/results.json: bench/run remakes it, or bench_report RESULTS --doc " +
        path);
  }
  std::ofstream out(path, std::ios::binary);
  out << *made;
  return out ? 0 : fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2)
    return fail("usage: bench_report RESULTS [--check] [--doc FILE | --check-doc FILE]");
  std::string text;
  if (!read_file(argv[1], text)) return fail(std::string("cannot read ") + argv[1]);
  const auto results = benchjson::Value::parse(text);
  if (!results) return fail(std::string(argv[1]) + " is no JSON");
  bool check = false;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check") {
      check = true;
    } else if ((arg == "--doc" || arg == "--check-doc") && i + 1 < argc) {
      // Ends the run: the exit status now speaks of the document, and no tables are printed. A
      // last argument --doc without a file name falls through to the unknown-argument message.
      return update_doc(*results, argv[++i], arg == "--check-doc");
    } else {
      return fail("unknown argument " + arg);
    }
  }
  // The goals and tables read the "program" part alone, while update_doc needs the whole results
  // for the run's date, CPUs and load average.
  const benchjson::Value* program = results->find("program");
  if (program == nullptr) return fail(std::string(argv[1]) + " has no \"program\" part");
  const auto verdicts = benchreport::judge(*program);
  std::fputs((benchreport::figure_tables(*program) + benchreport::goal_table(verdicts)).c_str(),
             stdout);
  // A missed goal changes the exit status under --check alone.
  return check && !benchreport::all_met(verdicts) ? 1 : 0;
}

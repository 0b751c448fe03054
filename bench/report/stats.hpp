#pragma once
// Repeated measurements as a median and a spread: the quartiles around it, which one slow
// run on a loaded machine moves far less than it moves a mean or a range.
#include <string>
#include <vector>

namespace benchstats {

struct Spread {
  double median = 0;
  double low = 0;   // first quartile
  double high = 0;  // third quartile
  int count = 0;
};

Spread spread_of(std::vector<double> values);

// "2.59 (2.41-2.80)".
std::string describe(const Spread& spread, int decimals = 2);

// The spread of a/b for runs taken in pairs, one of each program in turn.
Spread ratio_spread(const std::vector<double>& a, const std::vector<double>& b);

std::string fixed(double value, int decimals = 2);

}  // namespace benchstats

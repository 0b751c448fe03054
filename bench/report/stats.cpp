/*
 * Sorts measurements, reads the median and quartiles from them and prints figures with a fixed
 * number of decimals.
 */
#include "stats.hpp"

#include <algorithm>
#include <cstdio>

namespace benchstats {

namespace {

// Linear between the two nearest ranks.
double quantile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  // For 1, 2, 3, 4 and q = 0.25, at is 0.75: three quarters of the way from 1 to 2, so 1.75.
  const double at = q * static_cast<double>(sorted.size() - 1);
  const auto below = static_cast<std::size_t>(at);
  const std::size_t above = std::min(below + 1, sorted.size() - 1);
  const double part = at - static_cast<double>(below);
  return sorted[below] + (sorted[above] - sorted[below]) * part;
}

}  // namespace

Spread spread_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75),
          static_cast<int>(values.size())};
}

std::string describe(const Spread& spread, int decimals) {
  return fixed(spread.median, decimals) + " (" + fixed(spread.low, decimals) + "-" +
         fixed(spread.high, decimals) + ")";
}

Spread ratio_spread(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // A pair whose b isn't above zero is dropped, so count can be below the number of runs. The
    // median is taken over the ratios, not as a ratio of medians.
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return spread_of(ratios);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace benchstats

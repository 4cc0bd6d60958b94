// A coefficient: a constant, or a table over one argument (linear interpolation, held at the ends).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace skyvane::sim {

struct Table1D {
  std::string arg;        // argument name: "alpha_rad", "mach", "deg", "index" ...
  std::vector<double> x;  // strictly ascending (the loader guarantees it)
  std::vector<double> y;

  static Table1D constant(double v) {
    Table1D t;
    t.x = {0.0};
    t.y = {v};
    return t;
  }
  bool empty() const { return x.empty(); }

  double operator()(double at) const {
    const std::size_t n = x.size();
    if (n == 1 || at <= x[0]) return y[0];
    if (at >= x[n - 1]) return y[n - 1];
    std::size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      if (x[mid] <= at) lo = mid; else hi = mid;
    }
    const double f = (at - x[lo]) / (x[hi] - x[lo]);
    return y[lo] + f * (y[hi] - y[lo]);
  }
};

}  // namespace skyvane::sim

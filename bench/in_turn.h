// Figures measured in turn: the two sides of a comparison run one right
// after the other in each iteration, and the figure is the median of the
// iterations' ratios, so that a busy machine slows both sides alike.
#ifndef BENCH_IN_TURN_H
#define BENCH_IN_TURN_H

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchdata {

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Seconds f takes.
template <class F>
double Timed(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace benchdata

#endif

/*
 * Both functions sort a copy, leaving the caller's samples in their order, and return 0 when there
 * are none.
 */
#include "bench/bench_stats.h"

#include <algorithm>
#include <cmath>

double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::ceil(fraction * static_cast<double>(samples.size()));
    // Ranks count from 1: fraction 0.5 of 5 samples gives ceil(2.5) = 3, so index 2 below.
    // Fraction 0 gives rank 0, which the clamp lifts to 1 lest index - 1 wrap.
    const auto index = static_cast<std::size_t>(std::clamp(rank, 1.0, static_cast<double>(samples.size())));
    return samples[index - 1];
}

double Median(const std::vector<double>& samples) {
    if (samples.empty()) return 0.0;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    // Four samples average indices 1 and 2; five take index 2 alone.
    return sorted.size() % 2 != 0 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2.0;
}

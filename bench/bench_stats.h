// Order statistics of a set of samples.
#pragma once

#include <vector>

// The value below which the given fraction of the samples lies (nearest rank);
// 0 for no samples.
double Percentile(std::vector<double> samples, double fraction);
double Median(const std::vector<double>& samples);

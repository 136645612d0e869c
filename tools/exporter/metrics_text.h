// The modules' snapshots in the Prometheus text format, version 0.0.4: each
// metric once with its HELP and TYPE lines, then one line per module (label
// port first), in the order of Metrics().
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/exporter/module_watch.h"

inline constexpr std::string_view kMetricsContentType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(const std::vector<ModuleSnapshot>& modules);

// A label value as the format wants it: backslash, double quote and line
// feed escaped.
std::string EscapeLabelValue(std::string_view value);

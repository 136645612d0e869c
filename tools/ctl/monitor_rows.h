// monitor's line formats for one reading: a line of aligned columns under a
// two-line header (within 80 columns, for reading), or a CSV row of plain
// numbers (for programs).
#pragma once

#include <string>

#include "panels/signal_monitor.h"

// What every monitor form reads and prints, in column order.
const SignalReadingSet& MonitorReadingSet();

// "2026-01-02T03:04:05.678Z": now, UTC, in milliseconds.
std::string UtcTimeNow();

// Two lines: the columns' names, then their units.
std::string TextHeader();
// The time of day (UTC), lock, modulation and code rate, the levels with one
// decimal and the ratios, each under its name; a failed read's code at the end.
std::string TextLine(const std::string& time, const SignalReading& reading);
extern const char* const kCsvHeader;
std::string CsvRow(const std::string& time, const SignalReading& reading);

// monitor's line formats for one reading: a line of aligned columns under a
// two-line header (within 80 columns, for reading), or a CSV row of plain
// numbers (for programs).
#pragma once

#include <optional>
#include <string>
#include <vector>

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
// The CSV header: "time,lock,...,error".
std::string CsvHeader();
std::string CsvRow(const std::string& time, const SignalReading& reading);

// One column of a reading as a plain number, for JSON: lock 0 or 1, the
// modulation and code-rate codes, levels in dB (dBmV) to 0.1, ratios to the
// CSV's four significant digits; none where the item was not read or the
// dialog shows a marker.
struct PlainColumn {
    const char* name;       // the CSV header's: "snr_db"
    SignalItem item;
    std::optional<double> number;
};
std::vector<PlainColumn> PlainColumns(const SignalReading& reading);

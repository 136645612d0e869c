// monitor's line formats: a tab-separated line of the dialog's texts, or a CSV
// row of plain numbers, for one reading.
#pragma once

#include <string>

#include "panels/signal_monitor.h"

// What every monitor form reads and prints, in column order.
const SignalReadingSet& MonitorReadingSet();

// "2026-01-02T03:04:05.678Z": now, UTC, in milliseconds.
std::string UtcTimeNow();

std::string TextLine(const std::string& time, const SignalReading& reading);
extern const char* const kCsvHeader;
std::string CsvRow(const std::string& time, const SignalReading& reading);

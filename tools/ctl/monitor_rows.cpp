#include "tools/ctl/monitor_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "display/utf8_text.h"
#include "protocol/false_warnings.h"

namespace {

struct Column {
    SignalItem item;
    const char* name;   // the CSV header's and JSON's
};

// The columns after the time, in the order they are read.
constexpr Column kColumns[] = {
    {SignalItem::Lock, "lock"},
    {SignalItem::Modulation, "modulation"},
    {SignalItem::CodeRate, "code_rate"},
    {SignalItem::PowerLevel, "power_level_dbmv"},
    {SignalItem::Snr, "snr_db"},
    {SignalItem::Mer, "mer_db"},
    {SignalItem::EsN0, "es_n0_db"},
    {SignalItem::EbN0, "eb_n0_db"},
    {SignalItem::LinkMargin, "link_margin_db"},
    {SignalItem::BerPostLdpc, "ber_post_ldpc"},
    {SignalItem::BerPostBch, "ber_post_bch"},
};

bool IsCode(SignalItem item) {
    return item == SignalItem::Lock || item == SignalItem::Modulation || item == SignalItem::CodeRate;
}

// The item as a plain number: lock 0 or 1, the codes, the figure as it is;
// none where it was not read or the dialog shows a marker ("-", "N/A").
std::optional<double> PlainNumber(SignalItem item, const SignalValue& value) {
    if (!value.read) return std::nullopt;
    if (item == SignalItem::Lock) return value.raw == 1 ? 1.0 : 0.0;
    if (IsCode(item)) return static_cast<double>(value.raw);
    return value.figure;
}

// A CSV field: levels with one decimal, ratios with four digits; empty for none.
std::string CsvField(SignalItem item, const std::optional<double>& number) {
    if (!number) return {};
    char text[32];
    if (IsCode(item)) {
        std::snprintf(text, sizeof text, "%.0f", *number);
    } else {
        std::snprintf(text, sizeof text, IsSignalLevel(item) ? "%.1f" : "%.3e", *number);
    }
    return text;
}

// Four significant digits, as "%.3e" prints them: the digits as an integer,
// scaled by an exact power of ten.
double FourDigits(double value) {
    if (value == 0 || !std::isfinite(value)) return value;
    const int shift = 3 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, std::abs(shift));
    const double digits = std::round(shift >= 0 ? value * scale : value / scale);
    return shift >= 0 ? digits / scale : digits * scale;
}

std::string CsvFields(const std::string& time, const SignalReading& reading) {
    std::string line = time;
    for (const Column& column : kColumns) {
        line += ',' + CsvField(column.item, PlainNumber(column.item, reading[column.item]));
    }
    return line;
}

}  // namespace

const SignalReadingSet& MonitorReadingSet() {
    static const SignalReadingSet set{
        SignalItem::Lock,       SignalItem::Modulation,  SignalItem::CodeRate,
        SignalItem::PowerLevel, SignalItem::Snr,         SignalItem::Mer,
        SignalItem::EsN0,       SignalItem::EbN0,        SignalItem::LinkMargin,
        SignalItem::BerPostLdpc, SignalItem::BerPostBch,
    };
    return set;
}

std::string UtcTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char seconds[32];
    std::strftime(seconds, sizeof seconds, "%Y-%m-%dT%H:%M:%S", &utc);
    char text[48];
    std::snprintf(text, sizeof text, "%s.%03ldZ", seconds, now.tv_nsec / 1000000L);
    return text;
}

std::string CsvHeader() {
    std::string header = "time";
    for (const Column& column : kColumns) header += std::string(",") + column.name;
    return header + ",error";
}

std::vector<PlainColumn> PlainColumns(const SignalReading& reading) {
    std::vector<PlainColumn> columns;
    for (const Column& column : kColumns) {
        std::optional<double> number = PlainNumber(column.item, reading[column.item]);
        // Levels are tenths, exact at one decimal already; ratios to the CSV's digits.
        if (number && !IsCode(column.item) && !IsSignalLevel(column.item)) number = FourDigits(*number);
        columns.push_back({column.name, column.item, number});
    }
    return columns;
}

namespace {

// The plain lines' figure columns after modulation and code rate: the
// levels in 6 places with one decimal, the ratios in 8, each right-aligned
// under its label and unit with its blank on the left ("link" is the link
// margin: "margin" would leave no blank).
struct FigureColumn {
    SignalItem item;
    const char* label;
    const char* unit;    // the header's second line
    std::size_t width;
    const char* format;
};
constexpr FigureColumn kFigureColumns[] = {
    {SignalItem::PowerLevel, "power", "dBmV", 6, "%.1f"}, {SignalItem::Snr, "SNR", "dB", 6, "%.1f"},
    {SignalItem::Mer, "MER", "dB", 6, "%.1f"},            {SignalItem::EsN0, "Es/N0", "dB", 6, "%.1f"},
    {SignalItem::EbN0, "Eb/N0", "dB", 6, "%.1f"},         {SignalItem::LinkMargin, "link", "dB", 6, "%.1f"},
    {SignalItem::BerPostLdpc, "BER", "LDPC", 8, "%.1e"},  {SignalItem::BerPostBch, "BER", "BCH", 8, "%.1e"},
};
// "HH:MM:SS yes " and "DVB-S2 8PSK 3/4": a longer modulation widens its line.
constexpr std::size_t kTimeAndLockWidth = 13;
constexpr std::size_t kModulationWidth = 15;

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? " " + text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text;
}

std::string WithoutTrailingBlanks(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// A figure in its format; the dialog's marker ("-", "N/A") where there is
// none; blank where the reading stopped before it.
std::string Figure(const SignalValue& value, const FigureColumn& column) {
    if (!value.figure) return RightAligned(value.read ? ToUtf8(value.text) : "", column.width);
    char text[32];
    std::snprintf(text, sizeof text, column.format, *value.figure);
    return RightAligned(text, column.width);
}

}  // namespace

std::string TextHeader() {
    // "lock" stands over "yes", in the blank after the time.
    std::string names = LeftAligned("time    lock", kTimeAndLockWidth) + LeftAligned("modulation", kModulationWidth);
    std::string units = LeftAligned("(UTC)", kTimeAndLockWidth + kModulationWidth);
    for (const FigureColumn& column : kFigureColumns) {
        names += RightAligned(column.label, column.width);
        units += RightAligned(column.unit, column.width);
    }
    return WithoutTrailingBlanks(names) + "\n" + WithoutTrailingBlanks(units);
}

std::string TextLine(const std::string& time, const SignalReading& reading) {
    const SignalValue& lock = reading[SignalItem::Lock];
    std::string line = LeftAligned(time.substr(11, 8) + " " + (!lock.read ? "" : lock.raw == 1 ? "yes" : "no"),
                                   kTimeAndLockWidth);
    std::string modulation;
    for (SignalItem item : {SignalItem::Modulation, SignalItem::CodeRate}) {
        // A literal prepended to a temporary: see false_warnings.h.
        HVX_FALSE_RESTRICT_BEGIN
        if (reading[item].read) modulation += (modulation.empty() ? "" : " ") + ToUtf8(reading[item].text);
        HVX_FALSE_WARNING_END
    }
    line += LeftAligned(modulation, kModulationWidth);
    for (const FigureColumn& column : kFigureColumns) line += Figure(reading[column.item], column);
    if (reading.result != HVX_OK) {
        line += std::string("  ") + HvxResultName(reading.result);
    }
    return WithoutTrailingBlanks(line);
}

std::string CsvRow(const std::string& time, const SignalReading& reading) {
    return CsvFields(time, reading) + "," +
           (reading.result != HVX_OK ? HvxResultName(reading.result) : "");
}

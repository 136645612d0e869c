#include "tools/ctl/monitor_rows.h"

#include <cstdio>
#include <ctime>

#include "tools/ctl/ctl_text.h"

namespace {

// The columns after the time, in the order they are read.
constexpr SignalItem kColumns[] = {
    SignalItem::Lock,        SignalItem::Modulation, SignalItem::CodeRate, SignalItem::PowerLevel,
    SignalItem::Snr,         SignalItem::Mer,        SignalItem::EsN0,     SignalItem::EbN0,
    SignalItem::LinkMargin,  SignalItem::BerPostLdpc, SignalItem::BerPostBch,
};

// A CSV field: where the dialog shows a marker ("-", "N/A") the field is empty.
std::string PlainNumber(SignalItem item, const SignalValue& value) {
    if (!value.read) return {};
    char text[32];
    switch (item) {
    case SignalItem::Lock: return value.raw == 1 ? "1" : "0";
    case SignalItem::Modulation:
    case SignalItem::CodeRate: return std::to_string(value.raw);
    default: break;
    }
    if (!value.figure) return {};
    std::snprintf(text, sizeof text, IsSignalLevel(item) ? "%.1f" : "%.3e", *value.figure);
    return text;
}

std::string Joined(const std::string& time, const SignalReading& reading, char separator,
                   bool plain) {
    std::string line = time;
    for (SignalItem item : kColumns) {
        const SignalValue& value = reading[item];
        line += separator;
        line += plain ? PlainNumber(item, value) : ToUtf8(value.text);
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

const char* const kCsvHeader =
    "time,lock,modulation,code_rate,power_level_dbmv,snr_db,mer_db,es_n0_db,eb_n0_db,"
    "link_margin_db,ber_post_ldpc,ber_post_bch,error";

std::string TextLine(const std::string& time, const SignalReading& reading) {
    std::string line = Joined(time, reading, '\t', false);
    if (reading.result != HVX_OK) {
        line += std::string("\t") + HvxResultName(reading.result);
    }
    return line;
}

std::string CsvRow(const std::string& time, const SignalReading& reading) {
    return Joined(time, reading, ',', true) + "," +
           (reading.result != HVX_OK ? HvxResultName(reading.result) : "");
}

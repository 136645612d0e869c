#include "tools/exporter/exporter_words.h"

#include <cstddef>

namespace {

const ExporterWords kWords{
    "hvx5170-exporter",
    "[--listen ADDRESS:PORT] [--min-interval MS] PORT...",
    "serves the readings of HVX-5170B receiver modules to Prometheus",
    R"(hvx5170-exporter watches one or more HVX-5170B receiver modules and answers
Prometheus' scrapes with what the statistics and status panels show of each:
lock, levels, signal-to-noise figures, bit-error ratios, frequency, symbol
rate, bit rate and the modulation, with the module's type, serial number and
versions as labels of an info series. A value a panel shows as "-" or "N/A"
gives no sample. It only reads: it never writes a setting.)",
    R"(Each PORT is written as for hvx5170ctl --port: a device such as /dev/ttyUSB0,
a /dev/serial/by-id path, tcp://HOST:PORT for a raw TCP terminal server or
rfc2217://HOST:PORT for one that speaks RFC 2217 (ser2net's telnet accepter
with the rfc2217 option). Each series carries the label port, the name as
given.)",
    R"(A port is held only while a module is read. When another program holds it
(the dialog, hvx5170ctl), the module is reported at once with hvx5170_up 0 and
hvx5170_port_busy 1, and read again at the next scrape. Behind a terminal
server the same holds when the server turns a second client away (ser2net
with kickolduser: false); a server that gives the device to the newest client
(kickolduser: true) takes it from the other program at every reading. A
module that goes away (unplugged, its terminal server or the module
restarted) is read again at every scrape and comes back by itself.

A module is read at most once per --min-interval; scrapes in between, and
scrapes at the same moment, share the last reading. The modules are read in
parallel, so a silent module costs a scrape its own time-outs only.)",
    R"(GET /metrics answers in the Prometheus text format (text/plain;
version=0.0.4); GET / gives a small page that links to it; any other path
gives 404 and any other method 405. Requests are bounded: the request line and
headers must fit in 16 KiB and hold at most 64 headers, at most 128
connections are served at once and 64 from one client address, and a
connection that sends nothing for 10 seconds is closed. A slow client holds up
no other: no request waits for another's data.)",
    R"(0   stopped by SIGTERM or SIGINT
1   the listening address could not be used
2   bad arguments)",
    R"(The program reads no environment variables. The service
hvx5170-exporter.service takes two from /etc/default/hvx5170-exporter:

HVX5170_EXPORTER_PORTS    the ports to watch, separated by blanks
HVX5170_EXPORTER_OPTIONS  the options, such as --listen and --min-interval)",
    R"(/etc/default/hvx5170-exporter  the ports and options of the service
/usr/lib/systemd/system/hvx5170-exporter.service  the service: a dynamic user in group dialout)",
    R"(Watch a module on a USB adapter and one behind a terminal server:
  hvx5170-exporter /dev/ttyUSB0 rfc2217://rack1-ts:2001
Listen on the loopback interface only, reading each module at most every
five seconds:
  hvx5170-exporter --listen 127.0.0.1:9517 --min-interval 5000 /dev/ttyUSB0)",
};

const std::vector<ExporterOption> kOptions{
    {"listen", "ADDRESS:PORT",
     "where to answer HTTP requests (default :9517, every address; [::1]:9517 for IPv6)"},
    {"min-interval", "MS", "read each module at most once in MS milliseconds (default 1000)"},
    {"help", "", "show this help and exit"},
    {"version", "", "show the version and exit"},
};

const std::vector<MetricWords> kMetrics{
    {Metric::Up, "hvx5170_up", "gauge", "", "1 when the last reading of the module succeeded, 0 otherwise"},
    {Metric::PortBusy, "hvx5170_port_busy", "gauge", "",
     "1 when another program held the port at the last reading"},
    {Metric::ReadingErrors, "hvx5170_reading_errors_total", "counter", "code",
     "failed readings by the result code that ended them"},
    {Metric::LastReadingTimestamp, "hvx5170_last_reading_timestamp_seconds", "gauge", "",
     "when the last successful reading ended, in seconds since the epoch"},
    {Metric::ModuleInfo, "hvx5170_module_info", "gauge", "type, serial, firmware, hardware, bootloader",
     "the module's type, serial number and versions as the device properties panel shows them"},
    {Metric::Locked, "hvx5170_locked", "gauge", "", "1 when the demodulator is locked"},
    {Metric::PowerLevel, "hvx5170_power_level_dbmv", "gauge", "", "RF power level in dBmV"},
    {Metric::Snr, "hvx5170_snr_db", "gauge", "", "signal-to-noise ratio in dB"},
    {Metric::Mer, "hvx5170_mer_db", "gauge", "", "modulation error ratio in dB"},
    {Metric::EsN0, "hvx5170_esn0_db", "gauge", "", "Es/N0 in dB"},
    {Metric::EbN0, "hvx5170_ebn0_db", "gauge", "", "Eb/N0 in dB"},
    {Metric::LinkMargin, "hvx5170_link_margin_db", "gauge", "", "link margin in dB"},
    {Metric::Agc, "hvx5170_agc", "gauge", "", "AGC value"},
    {Metric::BitErrorRatio, "hvx5170_bit_error_ratio", "gauge", "stage",
     "bit-error ratio at a decoding stage (pre_viterbi, post_viterbi, pre_rs, pre_ldpc, post_ldpc, post_bch)"},
    {Metric::Frequency, "hvx5170_frequency_hertz", "gauge", "", "frequency the demodulator reports, in hertz"},
    {Metric::SymbolRate, "hvx5170_symbol_rate_baud", "gauge", "", "symbol rate in baud"},
    {Metric::Bitrate, "hvx5170_bitrate_bytes_per_second", "gauge", "",
     "bit rate of the transport stream, in bytes per second (the module's bits per second / 8)"},
    {Metric::ModulationInfo, "hvx5170_modulation_info", "gauge",
     "modulation, code_rate, roll_off, frame_length, pilots",
     "the detected modulation, code rate, roll-off, frame length and pilots as the status panel shows them"},
};

}  // namespace

const ExporterWords& Exporter() { return kWords; }
const std::vector<ExporterOption>& ExporterOptions() { return kOptions; }
const std::vector<MetricWords>& Metrics() { return kMetrics; }
const MetricWords& Words(Metric metric) { return kMetrics[static_cast<std::size_t>(metric)]; }

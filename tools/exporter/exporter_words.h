// The words of hvx5170-exporter: its options, its texts and the metrics it
// serves, each with its one-line description. --help, the parser, the man page
// and the metrics' HELP lines all take them from here. Plain data without any
// library, so that a build-time generator can link it alone
// (library hvx_exporter_words).
#pragma once

#include <string_view>
#include <vector>

// The port the exporter listens on when --listen does not say.
inline constexpr int kDefaultListenPort = 9517;
inline constexpr int kDefaultMinIntervalMs = 1000;

struct ExporterOption {
    std::string_view name;          // long name without "--"
    std::string_view valueName;     // "MS"; empty for an option without a value
    std::string_view description;   // one line
};

// Every series the exporter serves, in the order of its output.
enum class Metric {
    Up,
    PortBusy,
    ReadingErrors,
    LastReadingTimestamp,
    ModuleInfo,
    Locked,
    PowerLevel,
    Snr,
    Mer,
    EsN0,
    EbN0,
    LinkMargin,
    Agc,
    BitErrorRatio,
    Frequency,
    SymbolRate,
    Bitrate,
    ModulationInfo,
};

struct MetricWords {
    Metric metric;
    std::string_view name;          // "hvx5170_snr_db"
    std::string_view type;          // "gauge" or "counter"
    std::string_view labels;        // besides port: "code", "stage"; empty for none
    std::string_view help;          // one line
};

struct ExporterWords {
    std::string_view name;          // "hvx5170-exporter"
    std::string_view synopsis;      // what follows the name
    std::string_view summary;       // one line
    std::string_view description;   // whole paragraphs
    std::string_view ports;         // how PORT is written
    std::string_view sharing;       // how ports are shared and readings paced
    std::string_view http;          // what it answers over HTTP
    std::string_view exitStatus;
    std::string_view environment;
    std::string_view files;
    std::string_view examples;
};

const ExporterWords& Exporter();
const std::vector<ExporterOption>& ExporterOptions();
// In Metric order.
const std::vector<MetricWords>& Metrics();
const MetricWords& Words(Metric metric);

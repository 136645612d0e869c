#include "tools/exporter/metrics_text.h"

#include <charconv>
#include <cmath>

#include "protocol/hvx_handler.h"

namespace {

std::string Number(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "+Inf" : "-Inf";
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "NaN";
}

void Line(std::string& out, std::string_view name, const std::string& port,
          const std::vector<Label>& labels, double value) {
    out += name;
    out += "{port=\"" + EscapeLabelValue(port) + '"';
    for (const Label& label : labels) {
        out += ',' + label.name + "=\"" + EscapeLabelValue(label.value) + '"';
    }
    out += "} " + Number(value) + '\n';
}

void ModuleLines(std::string& out, const MetricWords& words, const ModuleSnapshot& module) {
    switch (words.metric) {
    case Metric::Up: Line(out, words.name, module.port, {}, module.reading.up ? 1 : 0); return;
    case Metric::PortBusy: Line(out, words.name, module.port, {}, module.reading.portBusy ? 1 : 0); return;
    case Metric::ReadingErrors:
        for (const auto& [code, count] : module.errors) {
            Line(out, words.name, module.port, {{"code", HvxResultName(code)}}, static_cast<double>(count));
        }
        return;
    case Metric::LastReadingTimestamp:
        if (module.lastSuccessSeconds) Line(out, words.name, module.port, {}, *module.lastSuccessSeconds);
        return;
    default:
        for (const Sample& sample : module.reading.samples) {
            if (sample.metric == words.metric) Line(out, words.name, module.port, sample.labels, sample.value);
        }
    }
}

}  // namespace

std::string EscapeLabelValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string MetricsText(const std::vector<ModuleSnapshot>& modules) {
    std::string out;
    for (const MetricWords& words : Metrics()) {
        std::string lines;
        for (const ModuleSnapshot& module : modules) ModuleLines(lines, words, module);
        if (lines.empty()) continue;
        out += "# HELP " + std::string(words.name) + ' ' + std::string(words.help) + '\n';
        out += "# TYPE " + std::string(words.name) + ' ' + std::string(words.type) + '\n';
        out += lines;
    }
    return out;
}

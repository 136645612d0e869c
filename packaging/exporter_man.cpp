// hvx5170-exporter-man: writes the man page source (scdoc) of hvx5170-exporter
// from the program's own words at build time, so that it cannot drift from
// --help and from the metrics the program serves.
//   hvx5170-exporter-man VERSION > hvx5170-exporter.1.scd
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "packaging/scdoc_text.h"
#include "tools/exporter/exporter_words.h"

namespace {

std::string ManPage(std::string_view version) {
    const ExporterWords& words = Exporter();
    const std::string name(words.name);
    std::ostringstream out;
    out << name << "(1) \"hvx5170util " << version << "\" \"User Commands\"\n\n";
    out << "# NAME\n\n" << name << " - " << Escape(words.summary) << "\n\n";
    out << "# SYNOPSIS\n\n*" << name << "* " << Synopsis(words.synopsis) << "\n\n";
    out << "# DESCRIPTION\n\n" << Paragraphs(words.description) << Paragraphs(words.ports);
    out << "# OPTIONS\n\n";
    for (const ExporterOption& option : ExporterOptions()) {
        out << "*--" << Escape(option.name) << "*";
        if (!option.valueName.empty()) out << " _" << Escape(option.valueName) << "_";
        out << "\n\t" << Sentence(option.description) << "\n\n";
    }
    out << "# SHARING THE PORTS\n\n" << Paragraphs(words.sharing);
    out << "# HTTP\n\n" << Paragraphs(words.http);
    out << "# METRICS\n\nEvery series carries the label *port*.\n\n";
    for (const MetricWords& metric : Metrics()) {
        out << "*" << Escape(metric.name) << "* (" << metric.type;
        if (!metric.labels.empty()) out << "; labels " << Escape(metric.labels);
        out << ")\n\t" << Sentence(metric.help) << "\n\n";
    }
    out << "# EXIT STATUS\n\n" << Paragraphs(words.exitStatus);
    out << "# ENVIRONMENT\n\n" << Paragraphs(words.environment);
    out << "# FILES\n\n" << Paragraphs(words.files);
    out << "# EXAMPLES\n\n" << Paragraphs(words.examples);
    out << "# SEE ALSO\n\n*hvx5170ctl*(1), *hvx5170util*(1), *prometheus*(1)\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: hvx5170-exporter-man VERSION\n", stderr);
        return 2;
    }
    std::cout << ManPage(argv[1]);
    return 0;
}

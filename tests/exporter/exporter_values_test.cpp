// The exporter's figures are the panels' figures: every series against what
// hvx5170ctl show --json reports of the same module, on the pty and through
// ser2net, locked and without a signal.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "tests/exporter/exporter_programs.h"
#include "tests/reliability/processes.h"
#include "tests/support/terminal_server.h"

namespace {

// One series and the panel field it comes from, with the field's unit in
// hvx5170ctl's JSON and what one of that unit is in the series' base unit.
struct SeriesField {
    const char* name;
    const char* labels;
    const char* panel;
    const char* key;
    const char* unit;    // "" where the JSON has none
    double toBase;
};

const SeriesField kSeries[] = {
    {"hvx5170_locked", "", "status", "locked", "", 1},
    {"hvx5170_frequency_hertz", "", "status", "frequency", "kHz", 1000},
    {"hvx5170_symbol_rate_baud", "", "status", "symbol_rate", "Bd", 1},
    {"hvx5170_bitrate_bytes_per_second", "", "status", "bitrate", "bit/s", 1 / 8.0},
    {"hvx5170_power_level_dbmv", "", "statistics", "power_level", "dBmV", 1},
    {"hvx5170_snr_db", "", "statistics", "snr", "dB", 1},
    {"hvx5170_mer_db", "", "statistics", "mer", "dB", 1},
    {"hvx5170_esn0_db", "", "statistics", "es_n0", "dB", 1},
    {"hvx5170_ebn0_db", "", "statistics", "eb_n0", "dB", 1},
    {"hvx5170_link_margin_db", "", "statistics", "link_margin", "dB", 1},
    {"hvx5170_agc", "", "statistics", "agc", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="pre_viterbi")", "statistics", "ber_pre_viterbi", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="post_viterbi")", "statistics", "ber_post_viterbi", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="pre_rs")", "statistics", "ber_pre_rs", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="pre_ldpc")", "statistics", "ber_pre_ldpc", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="post_ldpc")", "statistics", "ber_post_ldpc", "", 1},
    {"hvx5170_bit_error_ratio", R"(stage="post_bch")", "statistics", "ber_post_bch", "", 1},
};

// Labels of the info series and the fields whose texts they carry.
struct LabelField {
    const char* label;
    const char* panel;
    const char* key;
};
const LabelField kModuleInfo[] = {
    {"type", "device", "type"},
    {"serial", "device", "serial_number"},
    {"firmware", "device", "firmware_version"},
    {"hardware", "device", "hardware_revision"},
    {"bootloader", "device", "bootloader_version"},
};
const LabelField kModulationInfo[] = {
    {"modulation", "status", "modulation"},
    {"code_rate", "status", "code_rate"},
    {"roll_off", "status", "roll_off"},
    {"frame_length", "status", "frame_length"},
    {"pilots", "status", "pilots"},
};

// The labels a series carries for fields: each field's text, "-" where
// hvx5170ctl gives null for the dialog's "-".
std::string Labels(const QJsonObject& panels, const LabelField* begin, const LabelField* end) {
    std::string labels;
    for (const LabelField* field = begin; field != end; ++field) {
        const QJsonValue text = panels[field->panel][field->key]["text"];
        if (!labels.empty()) labels += ",";
        labels += std::string(field->label) + "=\"" + (text.isNull() ? "-" : text.toString().toStdString()) + "\"";
    }
    return labels;
}

struct Setup {
    const char* name;
    const char* state;   // the simulator's state file; empty for its defaults
    bool behindSer2net;
};

class ExporterValues : public ::testing::TestWithParam<Setup> {};

TEST_P(ExporterValues, AreWhatHvx5170ctlShowsOfTheSameModule) {
    ScratchDir dir, home;
    std::vector<std::string> options;
    if (*GetParam().state != '\0') {
        std::ofstream(dir / "module.state") << GetParam().state;
        options = {"--state", (dir / "module.state").string()};
    }
    SimProgram sim(dir.Path(), options);
    std::unique_ptr<Ser2netProgram> ser2net;
    std::string port = sim.Link();
    if (GetParam().behindSer2net) {
        ser2net = std::make_unique<Ser2netProgram>(dir.Path(), sim.Link());
        port = "rfc2217://127.0.0.1:" + std::to_string(ser2net->TelnetPort());
    }

    const ProcessResult show =
        RunCtl({"--port", port, "show", "device", "status", "statistics", "--json"}, home.Path());
    ASSERT_EQ(show.exitCode, 0) << show.err;
    const QJsonObject panels =
        QJsonDocument::fromJson(QByteArray::fromStdString(show.out)).object()["panels"].toObject();
    ASSERT_EQ(panels.size(), 3) << show.out;
    if (ser2net) {
        ASSERT_TRUE(ser2net->WaitForRelease(sim.Link()));
    }

    ExporterProgram exporter({port});
    const std::string text = exporter.Scrape();
    ASSERT_EQ(SeriesValue(text, "hvx5170_up", port), 1) << text;

    for (const SeriesField& series : kSeries) {
        SCOPED_TRACE(std::string(series.name) + "{" + series.labels + "}");
        const QJsonObject field = panels[series.panel][series.key].toObject();
        const QJsonValue value = field["value"];
        std::optional<double> expected;
        if (value.isBool()) expected = value.toBool() ? 1 : 0;
        if (value.isDouble()) {
            EXPECT_EQ(field["unit"].toString().toStdString(), series.unit);
            expected = value.toDouble() * series.toBase;
        }
        EXPECT_EQ(SeriesValue(text, series.name, port, series.labels), expected) << text;
    }
    EXPECT_EQ(SeriesValue(text, "hvx5170_module_info", port,
                          Labels(panels, std::begin(kModuleInfo), std::end(kModuleInfo))),
              1)
        << text;
    // Served only while the panel shows a modulation.
    const bool modulationShown = !panels["status"]["modulation"]["text"].isNull();
    EXPECT_EQ(SeriesValue(text, "hvx5170_modulation_info", port,
                          Labels(panels, std::begin(kModulationInfo), std::end(kModulationInfo))),
              modulationShown ? std::optional<double>(1) : std::nullopt)
        << text;
    EXPECT_EQ(text.find("hvx5170_modulation_info{port=\"" + port + "\"") != std::string::npos, modulationShown)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ExporterValues,
    ::testing::Values(Setup{"DvbS2OnItsPty", "", false},
                      // Tuned to the DVB-S transponder (vertical, 13 V, tuner mode 2).
                      Setup{"DvbSThroughSer2net",
                            "hvx5170-sim state 1\nflash-writes 0\n0x90 3 1278000\n0x90 10 0\n0x90 14 2\n", true},
                      // The LNB switched off: no signal, the panels' markers.
                      Setup{"NoSignal", "hvx5170-sim state 1\nflash-writes 0\n0x90 9 0\n", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// monitor: text lines, CSV rows, failed reads, Ctrl-C.
#include <signal.h>

#include <regex>
#include <sstream>

#include "tests/ctl/ctl_fixture.h"

namespace {

const std::regex kUtcTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)");

// The words of a plain line, split at blanks ("DVB-S2 8PSK" is two).
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Where each word of a line ends (one past its last character).
std::vector<std::size_t> WordEnds(const std::string& line) {
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ' ' && (i + 1 == line.size() || line[i + 1] == ' ')) ends.push_back(i + 1);
    }
    return ends;
}

// Plain lines are for reading on a terminal: a labelled header, aligned
// columns, the figures under their labels, within 80 columns.
TEST_F(CtlTest, MonitorTextLinesAreLabelledAndFitEightyColumns) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"monitor", "--count", "2", "--interval", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(Words(lines[0]),
              (std::vector<std::string>{"time", "lock", "modulation", "power", "SNR", "MER", "Es/N0",
                                        "Eb/N0", "link", "BER", "BER"}));
    EXPECT_EQ(Words(lines[1]), (std::vector<std::string>{"(UTC)", "dBmV", "dB", "dB", "dB", "dB",
                                                         "dB", "LDPC", "BCH"}));
    // The figures end where their labels end: power to the second BER.
    const std::vector<std::size_t> labelEnds = WordEnds(lines[0]);
    const std::vector<std::size_t> figureLabels(labelEnds.end() - 8, labelEnds.end());
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 80u) << line;
        const std::vector<std::string> words = Words(line);
        ASSERT_EQ(words.size(), 13u) << line;
        EXPECT_TRUE(std::regex_match(words[0], std::regex(R"(\d{2}:\d{2}:\d{2})"))) << line;
        const std::vector<std::string> expected = {"yes",  "DVB-S2", "8PSK", "3/4",     "-35.2",  "12.3",
                                                   "11.8", "12.1",   "8.6",  "4.2",     "5.8e-11", "0.0e+00"};
        EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), expected);
        const std::vector<std::size_t> ends = WordEnds(line);
        EXPECT_EQ(std::vector<std::size_t>(ends.end() - 8, ends.end()), figureLabels) << lines[0] << "\n" << line;
    }
}

TEST_F(CtlTest, MonitorCsvParsesWithItsHeader) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"monitor", "--count", "3", "--csv", "--interval", "10"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 4u) << r.out;
    const std::vector<std::string> header = Split(lines[0], ',');
    const std::vector<std::string> columns = {
        "time",   "lock",     "modulation", "code_rate",      "power_level_dbmv",
        "snr_db", "mer_db",   "es_n0_db",   "eb_n0_db",       "link_margin_db",
        "ber_post_ldpc", "ber_post_bch", "error"};
    EXPECT_EQ(header, columns);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = Split(lines[i], ',');
        ASSERT_EQ(row.size(), header.size()) << lines[i];
        EXPECT_TRUE(std::regex_match(row[0], kUtcTime)) << row[0];
        const std::vector<std::string> values(row.begin() + 1, row.end());
        const std::vector<std::string> expected = {"1",   "3",   "3",   "-35.2",     "12.3",      "11.8",
                                                   "12.1", "8.6", "4.2", "5.821e-11", "0.000e+00", ""};
        EXPECT_EQ(values, expected);
    }
}

// A failed read ends its reading: later values stay empty, the code is named,
// the next reading starts afresh, and the run exits 1.
TEST_F(CtlTest, MonitorNamesAFailedReadAndGoesOn) {
    Simulator sim(Dir(), {"--fault", "no-reply@3"});   // the code rate of the first reading
    const ProcessResult r = Ctl(sim, {"monitor", "--count", "2", "--csv", "--interval", "10"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "hvx5170ctl: no answer from the module; check that it is powered and cabled to this "
              "port (HVX_E_RX_FAILED)\n");
    const std::vector<std::string> lines = SplitLines(r.out);
    ASSERT_EQ(lines.size(), 3u) << r.out;
    const std::vector<std::string> failed = Split(lines[1], ',');
    const std::vector<std::string> expected = {"1", "3", "", "", "", "", "", "", "", "", "",
                                               "HVX_E_RX_FAILED"};
    EXPECT_EQ(std::vector<std::string>(failed.begin() + 1, failed.end()), expected);
    EXPECT_EQ(Split(lines[2], ',').back(), "");
    EXPECT_EQ(Split(lines[2], ',')[3], "3");
}

TEST_F(CtlTest, MonitorMarkersAreEmptyCsvFieldsAndDialogTextsInLines) {
    // No lock: the module reports no values for the signal figures.
    Simulator sim(Dir());
    ASSERT_EQ(Ctl(sim, {"set", "0x90", "9", "0"}).exitCode, 0);   // LNB off
    const ProcessResult csv = Ctl(sim, {"monitor", "--count", "1", "--csv"});
    const ProcessResult text = Ctl(sim, {"monitor", "--count", "1"});
    ASSERT_EQ(csv.exitCode, 0);
    ASSERT_EQ(text.exitCode, 0);
    const std::vector<std::string> row = Split(SplitLines(csv.out).at(1), ',');
    const std::vector<std::string> line = Words(SplitLines(text.out).at(2));
    ASSERT_EQ(row.size(), 13u);
    ASSERT_GE(line.size(), 8u) << text.out;
    EXPECT_EQ(row[1], "0");
    EXPECT_EQ(line[1], "no");
    // The eight figures end the line: wherever it shows a marker the row is
    // empty, and only there.
    const std::vector<std::string> figures(line.end() - 8, line.end());
    for (std::size_t i = 0; i < 8; ++i) {
        const bool marker = figures[i] == "-" || figures[i] == "N/A";
        EXPECT_EQ(row[i + 4].empty(), marker) << "figure " << i << ": " << figures[i] << " / " << row[i + 4];
    }
}

struct CtrlCCase {
    const char* name;
    std::vector<std::string> simOptions;
    int exitCode;
};

class MonitorCtrlC : public CtlTest, public testing::WithParamInterface<CtrlCCase> {};

// Ctrl-C ends the run after the reading under way, with an honest status.
TEST_P(MonitorCtrlC, EndsWithTheRunsOwnStatus) {
    Simulator sim(Dir(), GetParam().simOptions);
    ChildProcess monitor(CtlCommand({"--port", sim.Link(), "monitor", "--interval", "50"}),
                         CtlEnvironment(ConfigHome()));
    for (int line = 0; line < 4; ++line) {   // the header and two readings
        EXPECT_FALSE(monitor.ReadLine().value_or("").empty());
    }
    monitor.Signal(SIGINT);
    const ProcessResult r = monitor.Finish();
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    for (const std::string& line : SplitLines(r.out)) {
        EXPECT_EQ(line.find("HVX_E_TX_FAILED"), std::string::npos) << "no reading cut short: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, MonitorCtrlC,
    testing::Values(CtrlCCase{"EveryReadingGood", {}, 0},
                    CtrlCCase{"EveryReadingFailed", {"--fault", "no-reply@0x92:6"}, 1}),
    [](const testing::TestParamInfo<CtrlCCase>& info) { return std::string(info.param.name); });

// Back to back at interval 0, and only the settings a line prints are asked for.
TEST_F(CtlTest, MonitorAtIntervalZeroReadsOnlyWhatItPrints) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"monitor", "--interval", "0", "--count", "3"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(SplitLines(r.out).size(), 2u + 3u);
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> printed = {
        {0x91, 1}, {0x91, 4}, {0x91, 5}, {0x92, 1}, {0x92, 2},  {0x92, 3},
        {0x92, 4}, {0x92, 5}, {0x92, 6}, {0x92, 11}, {0x92, 12}};
    std::vector<std::pair<std::uint32_t, std::uint32_t>> asked;
    for (const LoggedFrame& request : sim.Frames('>')) {
        asked.emplace_back(request.Category(), request.Setting());
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    for (int reading = 0; reading < 3; ++reading) {
        expected.insert(expected.end(), printed.begin(), printed.end());
    }
    EXPECT_EQ(asked, expected);
}

}  // namespace

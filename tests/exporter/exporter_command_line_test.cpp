// hvx5170-exporter's command line: what it refuses and with which status,
// and the help that lists every option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/exporter/exporter_programs.h"
#include "tests/test_names.h"
#include "tools/exporter/exporter_words.h"

namespace {

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

class ExporterRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ExporterRefuses, WithTheUsageStatusAndTheReason) {
    std::vector<std::string> command{ExporterProgramPath()};
    command.insert(command.end(), GetParam().args.begin(), GetParam().args.end());
    const ProcessResult run = RunToEnd(command);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ExporterRefuses,
    ::testing::Values(Refusal{"NoPort", {}, "no PORT given"},
                      Refusal{"PortTwice", {"/dev/ttyUSB0", "/dev/ttyUSB0"}, "given twice"},
                      Refusal{"UnknownOption", {"--speed", "5", "/dev/ttyUSB0"}, "unknown option --speed"},
                      Refusal{"ShortOption", {"-l", "/dev/ttyUSB0"}, "unknown option -l"},
                      Refusal{"IntervalNotANumber", {"--min-interval", "1s", "/dev/ttyUSB0"}, "--min-interval"},
                      Refusal{"IntervalNegative", {"--min-interval=-5", "/dev/ttyUSB0"}, "--min-interval"},
                      Refusal{"IntervalMissing", {"/dev/ttyUSB0", "--min-interval"}, "needs a value"},
                      Refusal{"ListenWithoutPort", {"--listen", "127.0.0.1", "/dev/ttyUSB0"}, "--listen"},
                      Refusal{"ListenPortTooLarge", {"--listen", ":70000", "/dev/ttyUSB0"}, "--listen"},
                      Refusal{"ValueOnAFlag", {"--help=yes"}, "takes no value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExporterCommandLine, HelpNamesEveryOptionAndTheDefaultPort) {
    const ProcessResult run = RunToEnd({ExporterProgramPath(), "/dev/ttyUSB0", "--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const ExporterOption& option : ExporterOptions()) {
        EXPECT_NE(run.out.find("--" + std::string(option.name)), std::string::npos) << option.name;
    }
    EXPECT_NE(run.out.find(":" + std::to_string(kDefaultListenPort)), std::string::npos) << run.out;
}

TEST(ExporterCommandLine, VersionIsTheProjects) {
    const ProcessResult run = RunToEnd({ExporterProgramPath(), "--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string("hvx5170-exporter ") + HVX_VERSION_TEXT + "\n");
}

// Options anywhere, "--" before a port that looks like one; a listening
// address in use is a failure, not a usage error; SIGTERM ends it with 0.
TEST(ExporterCommandLine, RunsWithOptionsAnywhereAndStopsCleanly) {
    ExporterProgram first({"/dev/hvx-exporter-test-absent", "--min-interval", "0", "--", "--odd-name"});
    const std::string text = first.Scrape();
    EXPECT_TRUE(SeriesValue(text, "hvx5170_up", "--odd-name")) << text;

    const ProcessResult taken = RunToEnd(
        {ExporterProgramPath(), "--listen", "127.0.0.1:" + std::to_string(first.Port()), "/dev/ttyUSB0"});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_NE(taken.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.Port())), std::string::npos)
        << taken.err;
    EXPECT_EQ(first.Stop(), 0);
}

}  // namespace

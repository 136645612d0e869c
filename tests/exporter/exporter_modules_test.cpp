// The exporter against real simulators, directly and through ser2net: the
// values it serves, the samples it leaves out, a port held by another
// program, modules that go away and come back, and scrapes that share one
// reading.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "tests/exporter/exporter_programs.h"
#include "tests/reliability/processes.h"
#include "tests/support/terminal_server.h"
#include "tests/test_names.h"

namespace {

// The simulator's module tuned to its DVB-S transponder (vertical, 13 V,
// tuner mode 2) instead of the DVB-S2 one.
constexpr const char* kDvbSState =
    "hvx5170-sim state 1\nflash-writes 0\n0x90 3 1278000\n0x90 10 0\n0x90 14 2\n";
// The LNB switched off: no signal at all.
constexpr const char* kNoSignalState = "hvx5170-sim state 1\nflash-writes 0\n0x90 9 0\n";

std::vector<std::string> StateOption(const ScratchDir& dir, const char* name, const char* state) {
    const auto path = dir.Path() / name;
    std::ofstream(path) << state;
    return {"--state", path.string()};
}

// How many whole readings a simulator answered: the AGC is read last.
std::size_t Readings(const SimProgram& sim) {
    const auto requests = sim.Requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const std::string& frame) {
        return frame.rfind(".60920Dr", 0) == 0;
    }));
}

void ExpectPromtoolClean(const std::string& text) {
    const ProcessResult check = PromtoolCheckMetrics(text);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.out + check.err, "") << text;
}

struct Expected {
    const char* name;
    const char* labels;
    double dvbS2;      // the module on its pty, on the DVB-S2 transponder
    double dvbS;       // the module behind ser2net, on the DVB-S one
};

TEST(ExporterModules, ServesEachModulesPanelFiguresInBaseUnits) {
    ScratchDir dirA, dirB;
    SimProgram direct(dirA.Path(), {});
    SimProgram behind(dirB.Path(), StateOption(dirB, "dvbs.state", kDvbSState));
    Ser2netProgram ser2net(dirB.Path(), behind.Link());
    const std::string remote = "rfc2217://127.0.0.1:" + std::to_string(ser2net.TelnetPort());
    ExporterProgram exporter({direct.Link(), remote});
    const std::string text = exporter.Scrape();

    const Expected rows[] = {
        {"hvx5170_up", "", 1, 1},
        {"hvx5170_port_busy", "", 0, 0},
        {"hvx5170_locked", "", 1, 1},
        {"hvx5170_power_level_dbmv", "", -35.2, -35.2},
        {"hvx5170_snr_db", "", 12.3, 12.3},
        {"hvx5170_mer_db", "", 11.8, 11.8},
        {"hvx5170_esn0_db", "", 12.1, 12.1},
        {"hvx5170_ebn0_db", "", 8.6, 10.3},
        {"hvx5170_link_margin_db", "", 4.2, 7.1},
        {"hvx5170_agc", "", 23140, 23140},
        {"hvx5170_frequency_hertz", "", 1150000e3, 1278000e3},
        {"hvx5170_symbol_rate_baud", "", 27500000, 27500000},
        {"hvx5170_bitrate_bytes_per_second", "", 61117647 / 8.0, 38014706 / 8.0},
        {"hvx5170_module_info",
         R"(type="HVX-5170B",serial="4.012.345",firmware="v12.3",hardware="v1.1",bootloader="v4")", 1, 1},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SeriesValue(text, row.name, direct.Link(), row.labels), row.dvbS2) << text;
        EXPECT_EQ(SeriesValue(text, row.name, remote, row.labels), row.dvbS) << text;
    }
    // Each stage of each chain: the DVB-S2 one has LDPC and BCH, DVB-S Viterbi and Reed-Solomon.
    EXPECT_TRUE(SeriesValue(text, "hvx5170_bit_error_ratio", direct.Link(), R"(stage="post_ldpc")"));
    EXPECT_TRUE(SeriesValue(text, "hvx5170_bit_error_ratio", remote, R"(stage="post_viterbi")"));
    EXPECT_TRUE(SeriesValue(text, "hvx5170_modulation_info", direct.Link(),
                            R"(modulation="DVB-S2 8PSK",code_rate="3/4",roll_off="20 %",frame_length="NORMAL",pilots="PILOTS")"))
        << text;
    EXPECT_TRUE(SeriesValue(text, "hvx5170_modulation_info", remote,
                            R"(modulation="DVB-S QPSK",code_rate="3/4",roll_off="35 %",frame_length="-",pilots="-")"))
        << text;
    EXPECT_TRUE(SeriesValue(text, "hvx5170_last_reading_timestamp_seconds", remote));
    ExpectPromtoolClean(text);
}

// What the panels show as "-" or "N/A" gives no sample; what they show as a
// number does, zero included.
TEST(ExporterModules, GivesNoSampleForWhatThePanelsShowAsMarkers) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), StateOption(dir, "off.state", kNoSignalState));
    ExporterProgram exporter({sim.Link()});
    const std::string text = exporter.Scrape();

    struct Row {
        const char* name;
        const char* labels;
        std::optional<double> value;
    };
    const Row rows[] = {
        {"hvx5170_up", "", 1},
        {"hvx5170_locked", "", 0},
        {"hvx5170_power_level_dbmv", "", -60},
        {"hvx5170_frequency_hertz", "", 1150000e3},
        {"hvx5170_symbol_rate_baud", "", 0},       // shown as "0"
        {"hvx5170_agc", "", 23140},
        {"hvx5170_snr_db", "", std::nullopt},       // "-"
        {"hvx5170_mer_db", "", std::nullopt},
        {"hvx5170_esn0_db", "", std::nullopt},
        {"hvx5170_ebn0_db", "", std::nullopt},
        {"hvx5170_link_margin_db", "", std::nullopt},
        {"hvx5170_bitrate_bytes_per_second", "", std::nullopt},
        {"hvx5170_bit_error_ratio", R"(stage="pre_viterbi")", std::nullopt},
        {"hvx5170_bit_error_ratio", R"(stage="pre_ldpc")", std::nullopt},
        {"hvx5170_bit_error_ratio", R"(stage="post_bch")", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SeriesValue(text, row.name, sim.Link(), row.labels), row.value) << row.name << "\n" << text;
    }
    EXPECT_EQ(text.find("hvx5170_modulation_info{"), std::string::npos) << text;
    ExpectPromtoolClean(text);
}

TEST(ExporterModules, ReportsAPortHeldByAnotherProgramWithoutReadingIt) {
    ScratchDir dirA, dirB, home;
    SimProgram held(dirA.Path(), {});
    SimProgram other(dirB.Path(), {});
    ExporterProgram exporter({"--min-interval", "0", held.Link(), other.Link()});
    {
        CtlProgram monitor({"--port", held.Link(), "monitor"}, home.Path());
        ASSERT_TRUE(monitor.WaitForLine()) << monitor.Output();   // the monitor holds the port
        // Answered while the monitor still holds the port: the scrape did not
        // wait for it to be given up.
        const std::string text = exporter.Scrape();
        EXPECT_EQ(SeriesValue(text, "hvx5170_port_busy", held.Link()), 1) << text;
        EXPECT_EQ(SeriesValue(text, "hvx5170_up", held.Link()), 0) << text;
        EXPECT_EQ(SeriesValue(text, "hvx5170_up", other.Link()), 1) << text;
        EXPECT_EQ(text.find("hvx5170_reading_errors_total{port=\"" + held.Link()), std::string::npos) << text;
        monitor.Signal(SIGTERM);
        monitor.Wait();
    }
    const std::string text = exporter.Scrape();
    EXPECT_EQ(SeriesValue(text, "hvx5170_port_busy", held.Link()), 0) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", held.Link()), 1) << text;
}

// Behind a terminal server that turns a second client away (ser2net with
// kickolduser: false), a device another client holds is busy as well: the
// refusal comes at the opening or at the first exchange, whichever the route
// gives, and is neither waited out nor counted as a failed reading.
struct HeldBehindServer {
    const char* name;
    bool exporterOnTelnet;   // else on the raw accepter
    bool holderOnTelnet;
};

class ExporterHeldBehindServer : public ::testing::TestWithParam<HeldBehindServer> {};

TEST_P(ExporterHeldBehindServer, IsReportedBusyWhileTheOtherClientHoldsIt) {
    ScratchDir dir, home;
    SimProgram sim(dir.Path(), {});
    Ser2netProgram ser2net(dir.Path(), sim.Link(), OldUser::Kept);
    const auto url = [&](bool telnet) {
        const std::wstring text = telnet ? ser2net.TelnetUrl() : ser2net.RawUrl();
        return std::string(text.begin(), text.end());
    };
    const std::string port = url(GetParam().exporterOnTelnet);
    ExporterProgram exporter({"--min-interval", "0", port});
    {
        CtlProgram monitor({"--port", url(GetParam().holderOnTelnet), "monitor"}, home.Path());
        ASSERT_TRUE(monitor.WaitForLine()) << monitor.Output();   // the monitor holds the device
        for (int scrape = 0; scrape < 2; ++scrape) {
            const std::string text = exporter.Scrape();
            EXPECT_EQ(SeriesValue(text, "hvx5170_port_busy", port), 1) << text;
            EXPECT_EQ(SeriesValue(text, "hvx5170_up", port), 0) << text;
            EXPECT_EQ(text.find("hvx5170_reading_errors_total{port="), std::string::npos) << text;
        }
        // The monitor was not kicked: it still reads.
        EXPECT_TRUE(monitor.WaitForLine()) << monitor.Output();
        monitor.Signal(SIGTERM);
        monitor.Wait();
    }
    ASSERT_TRUE(ser2net.WaitForRelease(sim.Link()));
    const std::string text = exporter.Scrape();
    EXPECT_EQ(SeriesValue(text, "hvx5170_port_busy", port), 0) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", port), 1) << text;
}

INSTANTIATE_TEST_SUITE_P(Routes, ExporterHeldBehindServer,
                         ::testing::Values(HeldBehindServer{"RawWhileTelnetHolds", false, true},
                                           HeldBehindServer{"TelnetWhileRawHolds", true, false},
                                           HeldBehindServer{"TelnetWhileTelnetHolds", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module that goes away is down at the next scrape, the other one is not
// disturbed, and it is back at the first scrape after it returns.
struct Disappearance {
    const char* name;
    bool behindSer2net;
};

class ExporterComesBack : public ::testing::TestWithParam<Disappearance> {};

TEST_P(ExporterComesBack, AfterTheModuleOrItsServerRestarts) {
    ScratchDir dirA, dirB;
    auto sim = std::make_unique<SimProgram>(dirA.Path(), std::vector<std::string>{});
    SimProgram steady(dirB.Path(), {});
    std::unique_ptr<Ser2netProgram> ser2net;
    std::string port = sim->Link();
    if (GetParam().behindSer2net) {
        ser2net = std::make_unique<Ser2netProgram>(dirA.Path(), sim->Link());
        port = "rfc2217://127.0.0.1:" + std::to_string(ser2net->TelnetPort());
    }
    ExporterProgram exporter({"--min-interval", "0", port, steady.Link()});
    ASSERT_EQ(SeriesValue(exporter.Scrape(), "hvx5170_up", port), 1);

    if (ser2net) {
        ser2net->Stop();
    } else {
        kill(sim->Pid(), SIGKILL);
        sim.reset();
    }
    std::string text = exporter.Scrape();
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", port), 0) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", steady.Link()), 1) << text;
    EXPECT_EQ(text.find("hvx5170_snr_db{port=\"" + port + "\""), std::string::npos) << text;
    EXPECT_TRUE(SeriesValue(text, "hvx5170_reading_errors_total", port, R"(code="HVX_E_PORT_CLOSED")")) << text;

    if (ser2net) {
        ser2net->Start();
    } else {
        sim = std::make_unique<SimProgram>(dirA.Path(), std::vector<std::string>{});
    }
    text = exporter.Scrape();
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", port), 1) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_snr_db", port), 12.3) << text;
    EXPECT_TRUE(SeriesValue(text, "hvx5170_module_info", port,
                            R"(type="HVX-5170B",serial="4.012.345",firmware="v12.3",hardware="v1.1",bootloader="v4")"))
        << text;
}

INSTANTIATE_TEST_SUITE_P(Disappearances, ExporterComesBack,
                         ::testing::Values(Disappearance{"SimulatorKilled", false},
                                           Disappearance{"Ser2netRestarted", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module that stops answering is down, with the code that ended its
// reading counted; the other module is read as before.
TEST(ExporterModules, CountsTheCodeThatEndedAFailedReading) {
    ScratchDir dirA, dirB;
    SimProgram silent(dirA.Path(), {"--fault", "no-reply@0x92:2"});
    SimProgram steady(dirB.Path(), {});
    ExporterProgram exporter({"--min-interval", "0", silent.Link(), steady.Link()});
    exporter.Scrape();
    const std::string text = exporter.Scrape();
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", silent.Link()), 0) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_reading_errors_total", silent.Link(), R"(code="HVX_E_RX_FAILED")"), 2) << text;
    EXPECT_EQ(SeriesValue(text, "hvx5170_up", steady.Link()), 1) << text;
    ExpectPromtoolClean(text);
}

// Fifty scrapes at once share the readings: each module is read once, or
// twice when the burst straddles the end of a reading. The interval is longer
// than a loaded machine takes for the burst, so the count does not depend on
// the machine's speed.
TEST(ExporterModules, SimultaneousScrapesShareOneReadingPerModule) {
    ScratchDir dirA, dirB;
    SimProgram first(dirA.Path(), {});
    SimProgram second(dirB.Path(), {});
    ExporterProgram exporter({"--min-interval", "60000", first.Link(), second.Link()});

    constexpr int kScrapes = 50;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<int> upCounts(kScrapes, 0);
    std::vector<std::thread> scrapers;
    for (int i = 0; i < kScrapes; ++i) {
        scrapers.emplace_back([&, i] {
            ++ready;
            while (!go) std::this_thread::yield();
            const HttpAnswer answer = HttpGet(exporter.Port(), "/metrics");
            upCounts[i] = (SeriesValue(answer.body, "hvx5170_up", first.Link()) == 1) +
                          (SeriesValue(answer.body, "hvx5170_up", second.Link()) == 1);
        });
    }
    while (ready < kScrapes) std::this_thread::yield();
    go = true;
    for (std::thread& scraper : scrapers) scraper.join();

    EXPECT_EQ(std::count(upCounts.begin(), upCounts.end(), 2), kScrapes);
    EXPECT_GE(Readings(first), 1u);
    EXPECT_LE(Readings(first), 2u);
    EXPECT_GE(Readings(second), 1u);
    EXPECT_LE(Readings(second), 2u);
}

}  // namespace

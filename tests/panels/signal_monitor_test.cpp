// The monitor core: values shown by the panels' rules, the reading set's
// requests, peaks, bars, the reading rate, and the port kept across hang-ups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "module_line.h"
#include "panel_fixture.h"
#include "panels/signal_monitor.h"

namespace {

struct ShownCase {
    const char* name;
    SignalItem item;
    std::uint64_t raw;
    std::wstring text;
    std::optional<double> figure;
};

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, AsThePanelsShowIt) {
    const ShownCase& c = GetParam();
    const SignalValue value = ShowSignalValue(c.item, c.raw);
    EXPECT_EQ(value.text, c.text);
    ASSERT_EQ(value.figure.has_value(), c.figure.has_value());
    if (c.figure) {
        EXPECT_NEAR(*value.figure, *c.figure, std::abs(*c.figure) * 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, Shown,
    testing::Values(
        ShownCase{"NegativePowerLevel", SignalItem::PowerLevel, 0xFFFFFEA0u, L"-35.20dBmV", -35.2},
        ShownCase{"Snr", SignalItem::Snr, 123, L"12.30dB", 12.3},
        ShownCase{"SnrWithoutValue", SignalItem::Snr, 0x80000000u, L"-", std::nullopt},
        // Only Eb/N0 and the margin know "not applicable"; for SNR it is a number.
        ShownCase{"MarginNotApplicable", SignalItem::LinkMargin, 0x80000001u, L"N/A", std::nullopt},
        ShownCase{"SnrOfTheNotApplicableCode", SignalItem::Snr, 0x80000001u, L"-214748364.70dB",
                  -214748364.7},
        ShownCase{"BerPostLdpc", SignalItem::BerPostLdpc, std::uint64_t{1} << 30, L"5.82e-11",
                  std::ldexp(1.0, -34)},
        ShownCase{"BerPreLdpcNotApplicable", SignalItem::BerPreLdpc, 0xFFFFFFFF80000002u, L"N/A",
                  std::nullopt},
        ShownCase{"BerWithoutValue", SignalItem::BerPostBch, 0xFFFFFFFF80000000u, L"-", std::nullopt},
        ShownCase{"LockHasNoFigure", SignalItem::Lock, 1, L"TRUE", std::nullopt},
        ShownCase{"ModulationHasNoFigure", SignalItem::Modulation, 3, L"DVB-S2 8PSK", std::nullopt}),
    [](const testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

using Request = std::tuple<std::uint32_t, std::uint32_t, bool>;

TEST(ReadingSet, ReadsOnlyItsItemsInOneOrder) {
    PanelFixture f;
    const SignalReadingSet set{SignalItem::BerPostLdpc, SignalItem::Snr, SignalItem::Lock,
                               SignalItem::LinkMargin};
    const SignalReading reading = set.Read();
    EXPECT_EQ(reading.result, HVX_OK);
    const std::vector<Request> expected = {{0x91, 1, true}, {0x92, 2, true}, {0x92, 6, true},
                                           {0x92, 11, true}};
    EXPECT_EQ(f.line->Requests(), expected);
    EXPECT_TRUE(reading.Locked());
    EXPECT_FALSE(reading[SignalItem::Mer].read);
    EXPECT_EQ(reading[SignalItem::LinkMargin].text, L"4.20dB");
}

TEST(ReadingSet, FailedReadEndsTheReadingWithItsCode) {
    HvxSimOptions options = SteadyModule();
    options.faults.push_back(NoReplyTo(0x92, 2));
    PanelFixture f(options);
    const SignalReading reading =
        SignalReadingSet{SignalItem::Lock, SignalItem::Snr, SignalItem::Mer}.Read();
    EXPECT_EQ(reading.result, HVX_E_RX_FAILED);
    EXPECT_TRUE(reading[SignalItem::Lock].read);
    EXPECT_FALSE(reading[SignalItem::Snr].read);
    EXPECT_FALSE(reading[SignalItem::Mer].read) << "nothing read after the failure";
    EXPECT_EQ(f.line->Requests().size(), 2u);
}

TEST(ReadingSet, TextsAreTheStatisticsPanelsOwn) {
    PanelFixture f;
    f.line->Report(0x92, 5, 0x80000001u);   // Eb/N0 not applicable
    f.line->Report(0x92, 3, 0xFFFFFF9Cu);   // MER -10.0 dB
    ReadStatisticsPanel(f.app, f.view);
    const SignalReading reading =
        SignalReadingSet{SignalItem::PowerLevel, SignalItem::Snr, SignalItem::Mer, SignalItem::EsN0,
                         SignalItem::EbN0, SignalItem::LinkMargin, SignalItem::BerPreLdpc,
                         SignalItem::BerPostLdpc, SignalItem::BerPostBch}
            .Read();
    const std::pair<SignalItem, int> fields[] = {
        {SignalItem::PowerLevel, 1062}, {SignalItem::Snr, 1060},        {SignalItem::Mer, 1061},
        {SignalItem::EsN0, 1051},       {SignalItem::EbN0, 1079},       {SignalItem::LinkMargin, 1080},
        {SignalItem::BerPreLdpc, 1081}, {SignalItem::BerPostLdpc, 1056}, {SignalItem::BerPostBch, 1058}};
    for (const auto& [item, control] : fields) {
        EXPECT_EQ(reading[item].text, f.view.Text(control)) << control;
    }
}

SignalReading WithSnr(std::optional<std::uint32_t> raw) {
    SignalReading reading;
    if (raw) {
        reading.values[static_cast<std::size_t>(SignalItem::Snr)] = ShowSignalValue(SignalItem::Snr, *raw);
    }
    reading.values[static_cast<std::size_t>(SignalItem::BerPostLdpc)] =
        ShowSignalValue(SignalItem::BerPostLdpc, std::uint64_t{1} << 40);
    return reading;
}

struct PeakCase {
    const char* name;
    std::vector<std::optional<std::uint32_t>> snrs;   // none: not read
    std::optional<double> peak;
};

class Peaks : public testing::TestWithParam<PeakCase> {};

TEST_P(Peaks, HoldTheHighestFigure) {
    SignalPeaks peaks;
    for (const auto& snr : GetParam().snrs) peaks.Take(WithSnr(snr));
    EXPECT_EQ(peaks.Peak(SignalItem::Snr), GetParam().peak);
    EXPECT_EQ(peaks.Peak(SignalItem::BerPostLdpc), std::nullopt) << "ratios have no peak";
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, Peaks,
    testing::Values(PeakCase{"NothingYet", {}, std::nullopt},
                    PeakCase{"RiseThenFall", {{50}, {123}, {80}}, 12.3},
                    PeakCase{"NegativeFigures", {{0xFFFFFFF6u}, {0xFFFFFFECu}}, -1.0},
                    PeakCase{"MarkerKeepsThePeak", {{90}, {0x80000000u}}, 9.0},
                    PeakCase{"FailedReadKeepsThePeak", {{90}, std::nullopt}, 9.0}),
    [](const testing::TestParamInfo<PeakCase>& info) { return std::string(info.param.name); });

TEST(Peaks, ResetForgetsThemAndStartsAgain) {
    SignalPeaks peaks;
    peaks.Take(WithSnr(123));
    peaks.Reset();
    EXPECT_EQ(peaks.Peak(SignalItem::Snr), std::nullopt);
    peaks.Take(WithSnr(40));
    EXPECT_EQ(peaks.Peak(SignalItem::Snr), 4.0);
}

struct BarCase {
    const char* name;
    SignalItem item;
    double figure;
    double fraction;
};

class Bars : public testing::TestWithParam<BarCase> {};

TEST_P(Bars, StayWithinTheirEnds) {
    EXPECT_DOUBLE_EQ(BarFraction(GetParam().item, GetParam().figure), GetParam().fraction);
}

INSTANTIATE_TEST_SUITE_P(
    Monitor, Bars,
    testing::Values(BarCase{"SnrMidway", SignalItem::Snr, 10.0, 0.5},
                    BarCase{"NegativeSnrIsEmpty", SignalItem::Snr, -3.0, 0.0},
                    BarCase{"HugeSnrIsFull", SignalItem::Snr, 1e9, 1.0},
                    BarCase{"PowerLevelMidway", SignalItem::PowerLevel, -45.0, 0.5},
                    BarCase{"MarginFull", SignalItem::LinkMargin, 10.0, 1.0}),
    [](const testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(Rate, CountsRecentReadingsPerSecond) {
    ReadingRate rate;
    EXPECT_EQ(rate.PerSecond(), 0.0);
    rate.Add(1000);
    EXPECT_EQ(rate.PerSecond(), 0.0) << "one reading is no rate";
    for (std::uint64_t t = 1250; t <= 2000; t += 250) rate.Add(t);
    EXPECT_DOUBLE_EQ(rate.PerSecond(), 4.0);
    // After a pause the old pace is forgotten.
    rate.Add(20000);
    rate.Add(21000);
    EXPECT_DOUBLE_EQ(rate.PerSecond(), 1.0);
}

// A pseudo-terminal whose slave side the application opens as its port.
class Pty {
public:
    Pty() {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0) {
            m_slave = ptsname(m_master);
        }
    }
    ~Pty() { HangUp(); }
    std::wstring Name() const { return {m_slave.begin(), m_slave.end()}; }
    void HangUp() {
        if (m_master >= 0) close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    std::string m_slave;
};

TEST(Keeper, ModuleFailureWithTheLineUpIsNoLoss) {
    Pty pty;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(pty.Name()), 0);
    LineKeeper keeper(app, pty.Name());
    EXPECT_FALSE(keeper.AfterReading(HVX_E_RX_FAILED, 0));
    EXPECT_FALSE(keeper.Lost());
    EXPECT_NE(app.m_line, nullptr) << "the port stays open";
}

// Attempts that keep failing come less and less often, and the line is back
// only once the module answers on the reopened port.
TEST(Keeper, HangUpIsNoticedOnceThenRetriedLessAndLessOften) {
    Pty pty;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(pty.Name()), 0);
    ModuleLine module(HvxSimOptions{});
    enum class Line { Gone, OpensSilent, Answers } line = Line::Gone;
    int attempts = 0;
    LineKeeper keeper(app, pty.Name(), [&] {
        ++attempts;
        HvxRegisterTransport(HvxTransport{});   // nothing on the line
        if (line == Line::Answers) module.Register();
        return line != Line::Gone;
    });
    EXPECT_FALSE(keeper.AfterReading(HVX_OK, 100)) << "a good reading";
    pty.HangUp();
    EXPECT_TRUE(keeper.AfterReading(HVX_E_TX_FAILED, 1000));
    EXPECT_EQ(app.m_line, nullptr) << "the dead port is closed";
    EXPECT_FALSE(keeper.AfterReading(HVX_E_TX_FAILED, 1001)) << "said once";
    EXPECT_TRUE(keeper.Lost());

    std::uint64_t now = 1000;
    std::vector<std::uint32_t> waits;
    for (int attempt = 0; attempt < 7; ++attempt) {
        waits.push_back(keeper.WaitMs());
        EXPECT_EQ(keeper.NextAttemptMs(), now + keeper.WaitMs());
        now = keeper.NextAttemptMs();
        if (attempt == 5) line = Line::OpensSilent;   // a terminal server with no module behind it
        EXPECT_FALSE(keeper.TryReopen(now)) << attempt;
    }
    EXPECT_EQ(waits, (std::vector<std::uint32_t>{500, 1000, 2000, 4000, 8000, 8000, 8000}));
    line = Line::Answers;
    EXPECT_TRUE(keeper.TryReopen(keeper.NextAttemptMs()));
    EXPECT_FALSE(keeper.Lost());
    EXPECT_EQ(attempts, 8);
    HvxRegisterTransport(HvxTransport{});
}

// A terminal server that says another client has the device is not fought
// over: every wait is the long one, and the keeper says why.
TEST(Keeper, DeviceHeldByAnotherClientIsTriedRarely) {
    Pty pty;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(pty.Name()), 0);
    LineKeeper keeper(app, pty.Name(), [&] {
        app.m_lineFault = LineFault::DeviceHeld;   // ser2net: "Port's device already in use"
        return false;
    });
    pty.HangUp();
    ASSERT_TRUE(keeper.AfterReading(HVX_E_TX_FAILED, 0));
    EXPECT_EQ(keeper.WaitMs(), LineKeeper::kRetryMs);
    for (std::uint64_t now = keeper.NextAttemptMs(), attempt = 0; attempt < 3; ++attempt, now = keeper.NextAttemptMs()) {
        EXPECT_FALSE(keeper.TryReopen(now));
        EXPECT_EQ(keeper.WaitMs(), LineKeeper::kHeldRetryMs);
        EXPECT_EQ(keeper.Fault(), LineFault::DeviceHeld);
    }
    EXPECT_TRUE(AnotherClientHasTheDevice(keeper.Fault()));
}

// Another client took the device (the server's kick notice): the taker may
// be upgrading, so no attempt comes by itself, however late it gets; the
// user's word brings one at once. The notice counts whether or not the
// server has closed the connection yet.
struct TakenCase {
    const char* name;
    bool serverClosed;
};

void PrintTo(const TakenCase& c, std::ostream* out) { *out << c.name; }

class KeeperTaken : public ::testing::TestWithParam<TakenCase> {};

TEST_P(KeeperTaken, WaitsForTheUserBeforeTakingItBack) {
    Pty pty;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(pty.Name()), 0);
    ModuleLine module(HvxSimOptions{});
    int attempts = 0;
    LineKeeper keeper(app, pty.Name(), [&] {
        ++attempts;
        module.Register();
        return true;
    });
    app.m_lineFault = LineFault::DeviceTaken;
    if (GetParam().serverClosed) pty.HangUp();
    ASSERT_TRUE(keeper.AfterReading(HVX_E_RX_FAILED, 1000));
    EXPECT_EQ(app.m_line, nullptr) << "the port is closed";
    EXPECT_TRUE(keeper.WaitsForUser());
    EXPECT_EQ(keeper.Fault(), LineFault::DeviceTaken);
    for (const std::uint64_t now : {1000ull, 31000ull, 3600000ull}) {
        EXPECT_LT(now, keeper.NextAttemptMs());
        EXPECT_FALSE(keeper.TryReopen(now));
    }
    EXPECT_EQ(attempts, 0);

    keeper.Resume(3600500);
    EXPECT_FALSE(keeper.WaitsForUser());
    EXPECT_EQ(keeper.NextAttemptMs(), 3600500u);
    EXPECT_TRUE(keeper.TryReopen(3600500));
    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(keeper.Lost());
    HvxRegisterTransport(HvxTransport{});
}

INSTANTIATE_TEST_SUITE_P(Notice, KeeperTaken,
                         ::testing::Values(TakenCase{"ThenClosed", true}, TakenCase{"StillConnected", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Keeper, DefaultReopeningOpensThePortAgain) {
    Pty first;
    Hvx5170UtilAppCore app;
    ASSERT_EQ(app.OpenComPort(first.Name()), 0);
    LineKeeper keeper(app, first.Name());
    first.HangUp();
    ASSERT_TRUE(keeper.AfterReading(HVX_E_TX_FAILED, 0));
    EXPECT_FALSE(keeper.TryReopen(500)) << "the line is still gone";
    EXPECT_EQ(app.m_line, nullptr);
}

}  // namespace

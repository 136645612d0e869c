// A swept dish: the receiver's figures over one period of the sweep, its lock
// at the edges and the peak, and the repeatability that tests rely on.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/hvx_handler.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

namespace {

// The cases below count on this length: 2000 ms is a fifth of the period, 5000 ms the peak, 15000
// ms the peak of the next one.
constexpr std::uint32_t kPeriodMs = 10000;
constexpr std::uint64_t kNotApplicable = 0x80000001u;
constexpr std::uint64_t kRatioNone = 0xFFFFFFFF80000000u;

// The loopback is built on the model, so the model has to be declared first. At takes times from
// the start and subtracts the clock's present value in unsigned arithmetic, so calls must go
// forward: from 5000 back to 4000 would wrap to a step of nearly 2^32 ms.
struct SweptLine {
    HvxSimModel model;
    HvxSimLoopback loopback{model};
    explicit SweptLine(HvxSimOptions options) : model(std::move(options)) { loopback.Register(); }

    // Moves the virtual clock to `ms` after the start.
    void At(std::uint64_t ms) { loopback.Advance(static_cast<std::uint32_t>(ms - loopback.NowMs())); }

    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    std::int64_t Tenths(std::uint32_t category, std::uint32_t setting) {
        std::uint32_t value = 0;
        EXPECT_EQ(HvxGetSetting(category, setting, &value), HVX_OK);
        // Through int32 first, so that 0xFFFFFDF8 widens to -520 and not to 4294966776.
        if (category == 0x92) return static_cast<std::int32_t>(value);   // signed tenths
        return value;
    }
    std::uint64_t Ratio(std::uint32_t setting) {
        std::uint64_t value = 0;
        EXPECT_EQ(HvxGetSetting64(setting, &value), HVX_OK);
        return value;
    }
};

HvxSimOptions Sweep(bool steady, std::uint64_t seed = 1) {
    return HvxSimOptions{.steady = steady, .signal = HvxSimSignal::Sweep,
                         .sweepPeriodMs = kPeriodMs, .seed = seed};
}

// Figures are in tenths. The margin is Es/N0 less the 7.9 needed: 106 - 79 = 27 near the peak, 121
// - 79 = 42 at it.
struct SweepCase {
    const char* name;
    std::uint64_t atMs;
    std::int64_t locked, powerLevel, snr, mer, esN0, ebN0, linkMargin;
};

class SweepPoints : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepPoints, ReceiverReportsTheCurve) {
    const SweepCase& c = GetParam();
    // Steady, so that the figures can be compared exactly.
    SweptLine line(Sweep(true));
    line.At(c.atMs);
    EXPECT_EQ(line.Tenths(0x91, 1), c.locked);
    EXPECT_EQ(line.Tenths(0x92, 1), c.powerLevel);
    EXPECT_EQ(line.Tenths(0x92, 2), c.snr);
    EXPECT_EQ(line.Tenths(0x92, 3), c.mer);
    EXPECT_EQ(line.Tenths(0x92, 4), c.esN0);
    EXPECT_EQ(line.Tenths(0x92, 5), c.ebN0);
    EXPECT_EQ(line.Tenths(0x92, 6), c.linkMargin);
}

// The cast makes this -2147483647, the form in which Tenths hands back a value of category 0x92.
constexpr std::int64_t kNa = static_cast<std::int32_t>(kNotApplicable);

// Quality (1 - cos 2πt/P) / 2: 0 at the start, 0.3455 at a fifth, 0.9045 at
// 0.4 of the period, 1 at half. DVB-S2 8PSK 3/4 needs Es/N0 of 7.9 dB.
INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepPoints,
    testing::Values(SweepCase{"EdgeHasNoLock", 0, 0, -520, -30, -35, -32, kNa, kNa},
                    SweepCase{"FifthIsStillBelowTheThreshold", 2000, 0, -462, 23, 18, 21, kNa, kNa},
                    SweepCase{"NearThePeakLocks", 4000, 1, -368, 108, 103, 106, 71, 27},
                    SweepCase{"PeakIsTheSteadySignal", 5000, 1, -352, 123, 118, 121, 86, 42},
                    SweepCase{"NextPeriodRepeats", 15000, 1, -352, 123, 118, 121, 86, 42}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

TEST(Sweep, LockIsLostOnceAndRegainedOncePerPeriod) {
    SweptLine line(Sweep(false));
    std::vector<bool> locked;
    // Steps of 200 ms with both ends included give 51 samples, so the middle one, index 25, falls
    // on the peak at 5000 ms.
    for (std::uint64_t ms = 0; ms <= kPeriodMs; ms += kPeriodMs / 50) {
        line.At(ms);
        locked.push_back(line.Tenths(0x91, 1) == 1);
    }
    EXPECT_FALSE(locked.front());
    EXPECT_TRUE(locked[locked.size() / 2]);
    EXPECT_FALSE(locked.back());
    int changes = 0;
    for (std::size_t i = 1; i < locked.size(); ++i) changes += locked[i] != locked[i - 1];
    EXPECT_EQ(changes, 2) << "one lock gained, one lost, no flicker";
}

TEST(Sweep, ErrorsRiseAsTheMarginFalls) {
    SweptLine line(Sweep(true));
    line.At(5000);
    const std::uint64_t atPeak = line.Ratio(11);
    EXPECT_EQ(atPeak, std::uint64_t{1} << 30) << "the steady signal's ratio";
    // By symmetry the quality here is that of 4000 ms, 0.9045: still locked, with less margin than
    // at the peak.
    line.At(6000);
    const std::uint64_t offPeak = line.Ratio(11);
    EXPECT_GT(offPeak, atPeak * 100);
    line.At(9000);
    EXPECT_EQ(line.Ratio(11), kRatioNone) << "no ratio without lock";
}

TEST(Sweep, SameSeedSameFiguresOtherSeedOtherNoise) {
    auto snrs = [](std::uint64_t seed) {
        // Each call starts a new model at time zero, so two runs differ in nothing but the seed.
        SweptLine line(Sweep(false, seed));
        std::vector<std::int64_t> values;
        for (std::uint64_t ms = 0; ms < kPeriodMs; ms += 250) {
            line.At(ms);
            values.push_back(line.Tenths(0x92, 2));
        }
        return values;
    };
    const auto first = snrs(5);
    EXPECT_EQ(first, snrs(5));
    EXPECT_NE(first, snrs(6));
}

TEST(Sweep, RetuningStillTakesItsTimeToLock) {
    SweptLine line(Sweep(false));
    line.At(5000);
    ASSERT_EQ(line.Tenths(0x91, 1), 1);
    // The signal is at its best and the test does not move the clock after this write, so the lost
    // lock comes from the retuning alone.
    ASSERT_EQ(HvxSetSetting(0x90, 3, 1150500), HVX_OK);
    EXPECT_EQ(line.Tenths(0x91, 1), 0) << "acquiring at the peak";
}

}  // namespace

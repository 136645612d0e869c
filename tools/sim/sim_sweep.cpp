// A dish swung across the satellite: the received figures follow a smooth
// curve over time, lowest at the edges of the swing, highest at the peak.
#include <cmath>
#include <numbers>

#include "tools/sim/sim_model.h"

namespace {

// Figures at the edge and at the peak of the swing. The peak is the steady
// signal, so that a sweep passes through what --signal steady shows.
constexpr std::int32_t kPowerEdge = -520, kPowerPeak = -352;
constexpr std::int32_t kSnrEdge = -30, kSnrPeak = 123;
constexpr std::int32_t kMerBelowSnr = 5;
constexpr std::int32_t kEsN0BelowSnr = 2;

std::int32_t Between(std::int32_t edge, std::int32_t peak, double quality) {
    return static_cast<std::int32_t>(std::lround(edge + (peak - edge) * quality));
}

}  // namespace

HvxSimSweepPoint HvxSimSweepAt(std::uint64_t nowMs, std::uint32_t periodMs) {
    const double phase = periodMs == 0 ? 0.5 : static_cast<double>(nowMs % periodMs) / periodMs;
    HvxSimSweepPoint point;
    point.quality = (1.0 - std::cos(2.0 * std::numbers::pi * phase)) / 2.0;
    point.powerLevel = Between(kPowerEdge, kPowerPeak, point.quality);
    point.snr = Between(kSnrEdge, kSnrPeak, point.quality);
    point.mer = point.snr - kMerBelowSnr;
    point.esN0 = point.snr - kEsN0BelowSnr;
    return point;
}

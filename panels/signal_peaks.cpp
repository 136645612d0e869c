// Bars, peak hold and the reading rate of the live monitor.
#include <algorithm>

#include "panels/signal_monitor.h"

namespace {

struct Scale {
    double low, high;
};

// Bar ends per level: a receiver's useful input range for the power level,
// from no margin to a comfortable one for the ratios.
Scale BarScale(SignalItem item) {
    switch (item) {
    case SignalItem::PowerLevel: return {-70.0, -20.0};
    case SignalItem::LinkMargin: return {0.0, 10.0};
    case SignalItem::EbN0: return {0.0, 15.0};
    default: return {0.0, 20.0};
    }
}

constexpr std::uint64_t kRateWindowMs = 5000;
constexpr std::size_t kRateReadings = 20;

}  // namespace

double BarFraction(SignalItem item, double figure) {
    const Scale scale = BarScale(item);
    return std::clamp((figure - scale.low) / (scale.high - scale.low), 0.0, 1.0);
}

void SignalPeaks::Take(const SignalReading& reading) {
    for (std::size_t i = 0; i < kSignalItemCount; ++i) {
        const std::optional<double>& figure = reading.values[i].figure;
        if (!figure || !IsSignalLevel(static_cast<SignalItem>(i))) continue;
        if (!m_peaks[i] || *figure > *m_peaks[i]) m_peaks[i] = figure;
    }
}

std::optional<double> SignalPeaks::Peak(SignalItem item) const {
    return m_peaks[static_cast<std::size_t>(item)];
}

void SignalPeaks::Reset() { m_peaks = {}; }

void ReadingRate::Add(std::uint64_t nowMs) {
    m_times.push_back(nowMs);
    while (m_times.size() > kRateReadings ||
           (m_times.size() > 2 && nowMs - m_times.front() > kRateWindowMs)) {
        m_times.pop_front();
    }
}

double ReadingRate::PerSecond() const {
    if (m_times.size() < 2 || m_times.back() == m_times.front()) return 0.0;
    return static_cast<double>(m_times.size() - 1) * 1000.0 /
           static_cast<double>(m_times.back() - m_times.front());
}

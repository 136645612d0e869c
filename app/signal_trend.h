// The signal monitor's trend: SNR and power level over the last 1, 5 or 15
// minutes, scrolling with the clock, and a red mark under every reading in
// which the receiver had no lock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <QtCharts/QChartView>

class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

class SignalTrend : public QChartView {
    Q_OBJECT
public:
    explicit SignalTrend(QWidget* parent = nullptr);

    // One reading at wall-clock time msSinceEpoch.
    void Add(std::int64_t msSinceEpoch, std::optional<double> snr, std::optional<double> powerLevel,
             bool locked);
    // The span shown: 1, 5 or 15 minutes. History is kept for the longest.
    void SetWindowMinutes(int minutes);
    int WindowMinutes() const { return m_windowMinutes; }

    // What the plot holds now (for the tests).
    const QLineSeries& SnrLine() const { return *m_snr; }
    const QLineSeries& PowerLine() const { return *m_power; }
    const QScatterSeries& LockLossMarks() const { return *m_lockLoss; }
    const QDateTimeAxis& TimeAxis() const { return *m_time; }

    static constexpr int kLongestWindowMinutes = 15;

private:
    void Scroll();
    void DropOlderThan(std::int64_t msSinceEpoch);

    QLineSeries* m_snr;
    QLineSeries* m_power;
    QScatterSeries* m_lockLoss;
    QDateTimeAxis* m_time;
    QValueAxis* m_snrAxis;
    QValueAxis* m_powerAxis;
    int m_windowMinutes = 1;
    std::int64_t m_latestMs = 0;
};

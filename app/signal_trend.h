// The signal monitor's trend: SNR and power level over the last 1, 5 or 15
// minutes, scrolling with the clock, and a red mark under every reading in
// which the receiver had no lock. The lines break where readings stopped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include <QList>
#include <QPointF>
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
    // Readings stopped (failed, the line gone): the next one starts new
    // lines instead of joining the last point across the gap.
    void Break();
    // The span shown: 1, 5 or 15 minutes. History is kept for the longest.
    void SetWindowMinutes(int minutes);

    // What the plot holds now (for the tests): every point of every piece of
    // a line, and the number of pieces.
    QList<QPointF> SnrPoints() const;
    QList<QPointF> PowerPoints() const;
    int Pieces() const { return static_cast<int>(m_pieces.size()); }
    const QScatterSeries& LockLossMarks() const { return *m_lockLoss; }

    static constexpr int kLongestWindowMinutes = 15;

private:
    // One stretch of readings without a gap: a piece of each line.
    struct Piece {
        QLineSeries* snr;
        QLineSeries* power;
    };
    void StartPiece();
    void Scroll();
    void DropOlderThan(std::int64_t msSinceEpoch);

    std::deque<Piece> m_pieces;   // the last one takes new points
    bool m_broken = false;
    QScatterSeries* m_lockLoss;
    QDateTimeAxis* m_time;
    QValueAxis* m_snrAxis;
    QValueAxis* m_powerAxis;
    int m_windowMinutes = 1;
    std::int64_t m_latestMs = 0;
};

#include "app/signal_trend.h"

#include <tuple>
#include <vector>

#include <QDateTime>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

namespace {

// Fixed scales: a plot that rescales while the dish turns hides the very
// change the engineer is looking for. They match the bars' scales.
constexpr double kSnrLow = -5, kSnrHigh = 20;
constexpr double kPowerLow = -70, kPowerHigh = -20;

QDateTime AtMs(std::int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

}  // namespace

SignalTrend::SignalTrend(QWidget* parent)
    : QChartView(parent), m_lockLoss(new QScatterSeries), m_time(new QDateTimeAxis), m_snrAxis(new QValueAxis),
      m_powerAxis(new QValueAxis)
{
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    auto* snr = new QLineSeries;
    auto* power = new QLineSeries;
    snr->setName(QStringLiteral("SNR (dB)"));
    power->setName(QStringLiteral("Power level (dBmV)"));
    m_lockLoss->setName(QStringLiteral("No lock"));
    m_lockLoss->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    m_lockLoss->setMarkerSize(6);
    m_lockLoss->setColor(QColor(0xD0, 0x20, 0x20));
    m_lockLoss->setBorderColor(QColor(0xD0, 0x20, 0x20));
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(snr), static_cast<QAbstractSeries*>(power),
                                    static_cast<QAbstractSeries*>(m_lockLoss)})
        chart->addSeries(series);

    m_time->setFormat(QStringLiteral("hh:mm:ss"));
    m_time->setTickCount(7);
    m_snrAxis->setRange(kSnrLow, kSnrHigh);
    m_snrAxis->setTickCount(6);
    m_snrAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_snrAxis->setTitleText(QStringLiteral("dB"));
    m_powerAxis->setRange(kPowerLow, kPowerHigh);
    m_powerAxis->setTickCount(6);
    m_powerAxis->setLabelFormat(QStringLiteral("%.0f"));
    m_powerAxis->setTitleText(QStringLiteral("dBmV"));
    chart->addAxis(m_time, Qt::AlignBottom);
    chart->addAxis(m_snrAxis, Qt::AlignLeft);
    chart->addAxis(m_powerAxis, Qt::AlignRight);
    for (QAbstractSeries* series : chart->series())
        series->attachAxis(m_time);
    snr->attachAxis(m_snrAxis);
    m_lockLoss->attachAxis(m_snrAxis);
    power->attachAxis(m_powerAxis);
    m_pieces.push_back(Piece{snr, power});

    // The view owns the chart it is given, but only releases the one it made
    // for itself.
    QChart* own = this->chart();
    setChart(chart);
    delete own;
    setRenderHint(QPainter::Antialiasing, false);
    setMinimumHeight(200);
    m_latestMs = QDateTime::currentMSecsSinceEpoch();
    Scroll();
}

void SignalTrend::Add(std::int64_t msSinceEpoch, std::optional<double> snr, std::optional<double> powerLevel,
                      bool locked)
{
    if (m_broken)
        StartPiece();
    const auto x = static_cast<qreal>(msSinceEpoch);
    // A reading without a value ("-" while unlocked) adds no point: the
    // lock-loss marks show that stretch.
    if (snr)
        m_pieces.back().snr->append(x, *snr);
    if (powerLevel)
        m_pieces.back().power->append(x, *powerLevel);
    if (!locked)
        m_lockLoss->append(x, kSnrLow);
    m_latestMs = msSinceEpoch;
    DropOlderThan(msSinceEpoch - std::int64_t{kLongestWindowMinutes} * 60000);
    Scroll();
}

void SignalTrend::Break()
{
    m_broken = true;
}

// Qt Charts draws a line through every point of a series: a gap is a new
// series of the same look, kept out of the legend.
void SignalTrend::StartPiece()
{
    m_broken = false;
    const Piece& first = m_pieces.front();
    if (first.snr->count() == 0 && first.power->count() == 0 && m_pieces.size() == 1)
        return;   // nothing drawn yet: no gap to show
    Piece piece{new QLineSeries, new QLineSeries};
    for (const auto& [series, like, axis] : {std::tuple{piece.snr, first.snr, m_snrAxis},
                                             std::tuple{piece.power, first.power, m_powerAxis}}) {
        chart()->addSeries(series);
        series->setPen(like->pen());
        series->attachAxis(m_time);
        series->attachAxis(axis);
        for (QLegendMarker* marker : chart()->legend()->markers(series))
            marker->setVisible(false);
    }
    m_pieces.push_back(piece);
}

void SignalTrend::SetWindowMinutes(int minutes)
{
    m_windowMinutes = minutes;
    Scroll();
}

void SignalTrend::Scroll()
{
    m_time->setRange(AtMs(m_latestMs - std::int64_t{m_windowMinutes} * 60000), AtMs(m_latestMs));
}

void SignalTrend::DropOlderThan(std::int64_t msSinceEpoch)
{
    std::vector<QXYSeries*> all{m_lockLoss};
    for (const Piece& piece : m_pieces) {
        all.push_back(piece.snr);
        all.push_back(piece.power);
    }
    for (QXYSeries* series : all) {
        int old = 0;
        while (old < series->count() && series->at(old).x() < static_cast<qreal>(msSinceEpoch))
            ++old;
        if (old > 0)
            series->removePoints(0, old);
    }
    // Pieces gone from the plot go, but the first pair names the lines in the legend.
    while (m_pieces.size() > 2 && m_pieces[1].snr->count() == 0 && m_pieces[1].power->count() == 0) {
        for (QLineSeries* series : {m_pieces[1].snr, m_pieces[1].power}) {
            chart()->removeSeries(series);
            delete series;
        }
        m_pieces.erase(m_pieces.begin() + 1);
    }
}

QList<QPointF> SignalTrend::SnrPoints() const
{
    QList<QPointF> points;
    for (const Piece& piece : m_pieces)
        points += piece.snr->points();
    return points;
}

QList<QPointF> SignalTrend::PowerPoints() const
{
    QList<QPointF> points;
    for (const Piece& piece : m_pieces)
        points += piece.power->points();
    return points;
}

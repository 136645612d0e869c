#include "app/signal_trend.h"

#include <QDateTime>
#include <QtCharts/QChart>
#include <QtCharts/QDateTimeAxis>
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
    : QChartView(parent), m_snr(new QLineSeries), m_power(new QLineSeries), m_lockLoss(new QScatterSeries),
      m_time(new QDateTimeAxis), m_snrAxis(new QValueAxis), m_powerAxis(new QValueAxis)
{
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignTop);
    m_snr->setName(QStringLiteral("SNR (dB)"));
    m_power->setName(QStringLiteral("Power level (dBmV)"));
    m_lockLoss->setName(QStringLiteral("No lock"));
    m_lockLoss->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    m_lockLoss->setMarkerSize(6);
    m_lockLoss->setColor(QColor(0xD0, 0x20, 0x20));
    m_lockLoss->setBorderColor(QColor(0xD0, 0x20, 0x20));
    for (QAbstractSeries* series : {static_cast<QAbstractSeries*>(m_snr), static_cast<QAbstractSeries*>(m_power),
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
    m_snr->attachAxis(m_snrAxis);
    m_lockLoss->attachAxis(m_snrAxis);
    m_power->attachAxis(m_powerAxis);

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
    const auto x = static_cast<qreal>(msSinceEpoch);
    // A reading without a value ("-" while unlocked) adds no point: Qt Charts
    // has no gaps in a line, and the lock-loss marks show the stretch.
    if (snr)
        m_snr->append(x, *snr);
    if (powerLevel)
        m_power->append(x, *powerLevel);
    if (!locked)
        m_lockLoss->append(x, kSnrLow);
    m_latestMs = msSinceEpoch;
    DropOlderThan(msSinceEpoch - std::int64_t{kLongestWindowMinutes} * 60000);
    Scroll();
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
    for (QXYSeries* series : {static_cast<QXYSeries*>(m_snr), static_cast<QXYSeries*>(m_power),
                              static_cast<QXYSeries*>(m_lockLoss)}) {
        int old = 0;
        while (old < series->count() && series->at(old).x() < static_cast<qreal>(msSinceEpoch))
            ++old;
        if (old > 0)
            series->removePoints(0, old);
    }
}

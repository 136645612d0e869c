#include "controls/level_bar.h"

#include <algorithm>

#include <QPainter>

LevelBar::LevelBar(double minimum, double maximum, QWidget* parent)
    : QWidget(parent), m_minimum(minimum), m_maximum(maximum)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelBar::SetValue(std::optional<double> value)
{
    m_value = value;
    if (value && (!m_peak || *value > *m_peak))
        m_peak = value;
    update();
}

void LevelBar::ResetPeak()
{
    m_peak = m_value;
    update();
}

double LevelBar::Fraction(double value) const
{
    if (m_maximum <= m_minimum)
        return 0;
    return std::clamp((value - m_minimum) / (m_maximum - m_minimum), 0.0, 1.0);
}

QSize LevelBar::sizeHint() const { return {240, 22}; }
QSize LevelBar::minimumSizeHint() const { return {80, 22}; }

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 2, -1, -3);
    painter.fillRect(frame, palette().color(QPalette::Base));
    if (m_value) {
        QRect filled = frame.adjusted(1, 1, 0, 0);
        filled.setWidth(static_cast<int>(Fraction(*m_value) * (frame.width() - 1)));
        painter.fillRect(filled, palette().color(QPalette::Highlight));
    }
    if (m_peak) {
        const int x = frame.left() + static_cast<int>(Fraction(*m_peak) * frame.width());
        painter.fillRect(QRect(std::min(x, frame.right() - 2) , frame.top() - 2, 3, frame.height() + 5),
                         QColor(0xD0, 0x20, 0x20));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
}

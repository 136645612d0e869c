#include "controls/level_bar.h"

#include <algorithm>

#include <QPainter>

LevelBar::LevelBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LevelBar::SetLevel(std::optional<double> level, std::optional<double> peak)
{
    const auto clamp = [](std::optional<double> f) {
        return f ? std::optional<double>(std::clamp(*f, 0.0, 1.0)) : std::nullopt;
    };
    level = clamp(level);
    peak = clamp(peak);
    if (level == m_level && peak == m_peak)
        return;
    m_level = level;
    m_peak = peak;
    update();
}

QSize LevelBar::sizeHint() const { return {260, 24}; }
QSize LevelBar::minimumSizeHint() const { return {80, 24}; }

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect frame = rect().adjusted(0, 3, -1, -4);
    painter.fillRect(frame, palette().color(QPalette::Base));
    const int inner = frame.width() - 1;
    if (m_level) {
        QRect filled(frame.left() + 1, frame.top() + 1, static_cast<int>(*m_level * inner), frame.height() - 1);
        painter.fillRect(filled, palette().color(QPalette::Highlight));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    if (m_peak) {
        // A mark taller than the bar, so that it shows over the fill too.
        const int x = frame.left() + static_cast<int>(*m_peak * inner);
        painter.fillRect(QRect(std::clamp(x - 1, 0, width() - 3), 0, 3, height()), QColor(0xD0, 0x20, 0x20));
    }
}

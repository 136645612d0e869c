// A horizontal bar for one signal figure, with a peak-hold mark: the mark
// stays where the highest value since the last reset stood, so the engineer
// can turn the dish past the peak and still see where it was. The bar only
// draws; where a figure stands on its scale is decided by the caller.
#pragma once

#include <optional>

#include <QWidget>

class LevelBar : public QWidget {
    Q_OBJECT
public:
    explicit LevelBar(QWidget* parent = nullptr);

    // Fractions of the bar, 0 to 1; none leaves the bar (or the mark) empty,
    // as for a reading without a value.
    void SetLevel(std::optional<double> level, std::optional<double> peak);

    std::optional<double> Level() const { return m_level; }
    std::optional<double> PeakMark() const { return m_peak; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_level;
    std::optional<double> m_peak;
};

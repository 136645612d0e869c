// A horizontal bar for one signal figure over a fixed scale, with a peak-hold
// mark: the mark stays at the highest value since the last reset, so the
// engineer can turn the dish past the peak and still see where it was.
#pragma once

#include <optional>

#include <QWidget>

class LevelBar : public QWidget {
    Q_OBJECT
public:
    LevelBar(double minimum, double maximum, QWidget* parent = nullptr);

    // A reading of the figure; none when the module had no value (a marker).
    // The peak only ever rises until ResetPeak.
    void SetValue(std::optional<double> value);
    void ResetPeak();

    std::optional<double> Value() const { return m_value; }
    std::optional<double> Peak() const { return m_peak; }
    // The share of the bar filled for a value: 0 at the minimum, 1 at the
    // maximum, clamped outside the scale.
    double Fraction(double value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_minimum;
    double m_maximum;
    std::optional<double> m_value;
    std::optional<double> m_peak;
};

#include "controls/png_image_ctrl.h"

#include <QPainter>

#include "controls/field_colours.h"

QString PngResourcePath(int number) { return QStringLiteral(":/png/%1.png").arg(number); }

PngImageCtrl::PngImageCtrl(QWidget* parent) : QWidget(parent) {}

bool PngImageCtrl::LoadPngResource(int number)
{
    m_image = QImage();
    m_doubled = QImage();
    QImage loaded;
    // The format is named so that a resource holding another kind of image is refused.
    const bool ok = loaded.load(PngResourcePath(number), "PNG") && !loaded.isNull();
    if (ok) {
        m_image = std::move(loaded);
        QImage doubled;
        if (doubled.load(QStringLiteral(":/png/%1@2x.png").arg(number), "PNG")
            && doubled.size() == m_image.size() * 2) {
            doubled.setDevicePixelRatio(2);
            m_doubled = std::move(doubled);
        }
    }
    update();
    return ok;
}

const QImage& PngImageCtrl::ShownImage() const
{
    return devicePixelRatioF() > 1 && !m_doubled.isNull() ? m_doubled : m_image;
}

QSize PngImageCtrl::sizeHint() const { return m_image.isNull() ? QWidget::sizeHint() : m_image.size(); }

void PngImageCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ButtonFaceColour());
    if (!m_image.isNull())
        painter.drawImage(QPoint(0, 0), ShownImage()); // own size; the widget clips the rest
}

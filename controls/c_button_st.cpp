#include "controls/c_button_st.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "controls/icon_resources.h"

namespace {

void DrawEdge(QPainter& painter, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

QPixmap Silhouette(const QPixmap& source, const QColor& colour)
{
    QPixmap out(source.size());
    out.setDevicePixelRatio(source.devicePixelRatio());
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(0, 0, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(out.rect(), colour);
    return out;
}

} // namespace

CButtonST::CButtonST(QWidget* parent)
    : QPushButton(parent),
      m_background(palette().color(QPalette::Active, QPalette::Button)),
      m_textColour(palette().color(QPalette::Active, QPalette::ButtonText))
{
    // Enter must never press a dialog button.
    setAutoDefault(false);
    setDefault(false);
    setFlat(true);
}

void CButtonST::SetIcon(int number)
{
    m_icon = QIcon();
    m_iconSize = QSize();
    const QString path = IconResourcePath(number);
    const QSize size = QImageReader(path).size();
    if (size.isValid()) {
        m_icon.addFile(path, size);
        QString doubled = path;
        doubled.insert(path.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        if (QFile::exists(doubled))
            m_icon.addFile(doubled, size * 2);
        m_iconSize = size;
    }
    update();
}

QPixmap CButtonST::IconPixmap() const
{
    return m_icon.isNull() ? QPixmap() : m_icon.pixmap(m_iconSize, devicePixelRatioF());
}

void CButtonST::SetPlainPushButtonStyle()
{
    m_ownerDraw = false;
    setFlat(false);
    update();
}

void CButtonST::SetHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}

void CButtonST::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // A drag that began elsewhere does not light the button up, nor does a
    // mouse passing over an inactive application.
    if ((QApplication::mouseButtons() & Qt::LeftButton) && !m_hover)
        return;
    if (QApplication::activeWindow() != nullptr)
        SetHover(true);
}

void CButtonST::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    SetHover(false);
}

void CButtonST::focusInEvent(QFocusEvent* event)
{
    QPushButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                      || reason == Qt::ShortcutFocusReason;
    update();
}

void CButtonST::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    m_keyboardFocus = false;
    SetHover(false);
    update();
}

void CButtonST::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is a press like the first.
    mousePressEvent(event);
}

void CButtonST::paintEvent(QPaintEvent* event)
{
    if (!m_ownerDraw) {
        QPushButton::paintEvent(event);
        return;
    }
    const bool pressed = isDown();
    const bool disabled = !isEnabled();
    const QRect item = rect();
    const QPalette& pal = palette();
    QPainter painter(this);

    painter.fillRect(item, m_background);
    if (pressed)
        DrawEdge(painter, item, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    else if (m_hover)
        DrawEdge(painter, item, pal.color(QPalette::Light), pal.color(QPalette::Dark));

    const QString caption = text();
    QRect captionRect = item;
    const int shift = pressed ? 1 : 0;

    if (!m_icon.isNull()) {
        const QPixmap icon = IconPixmap();
        const QSize iconSize = m_iconSize;
        int x = item.left() + (item.width() - iconSize.width()) / 2;
        if (!caption.isEmpty()) {
            x = item.left() + 3;
            captionRect.setLeft(captionRect.left() + iconSize.width() + 3);
        }
        const QPoint at(x + shift, item.top() + (item.height() - iconSize.height()) / 2 + shift);
        if (disabled) {
            painter.drawPixmap(at + QPoint(1, 1), Silhouette(icon, pal.color(QPalette::Light)));
            painter.drawPixmap(at, Silhouette(icon, pal.color(QPalette::Dark)));
        } else {
            painter.drawPixmap(at, icon);
        }
    }

    if (!caption.isEmpty()) {
        captionRect.translate(shift, shift);
        constexpr int flags = Qt::TextSingleLine | Qt::TextShowMnemonic;
        const QSize textSize = painter.fontMetrics().boundingRect(QRect(), flags, caption).size();
        const QRect textRect(captionRect.left() + (captionRect.width() - textSize.width()) / 2,
                             captionRect.top() + (captionRect.height() - textSize.height()) / 2,
                             textSize.width(), textSize.height());
        if (disabled) {
            painter.setPen(pal.color(QPalette::Light));
            painter.drawText(textRect.translated(1, 1), flags, caption);
            painter.setPen(pal.color(QPalette::Dark));
        } else {
            painter.setPen(m_textColour);
        }
        painter.drawText(textRect, flags, caption);
    }

    // Keyboard focus: the style's focus frame just inside the edge.
    if (m_keyboardFocus && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.state |= QStyle::State_KeyboardFocusChange;   // styles draw the frame only then
        focus.rect = item.adjusted(1, 1, -1, -1);
        focus.backgroundColor = m_background;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

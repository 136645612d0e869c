// The dialog's push buttons: flat, on the button face, with an icon left of
// the caption (or centred when there is no caption). A thin raised edge shows
// while the mouse is over the button, a sunken edge with the content moved by
// one pixel while it is pressed, and a disabled button is drawn embossed.
// A double click counts as two presses. A button reached by the keyboard
// shows the style's focus frame, so that keyboard users see where they are.
// Buttons that should look like ordinary push buttons are switched to the
// plain style after creation.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

class CButtonST : public QPushButton {
    Q_OBJECT
public:
    explicit CButtonST(QWidget* parent = nullptr);

    // Icon ":/icons/<number>.png", drawn at its own size; replaces the previous
    // one. A missing icon leaves the button without one. On a screen scaled
    // past 1 the double-size drawing "<number>@2x.png" is used where it exists.
    void SetIcon(int number);
    // Drawn by the style as an ordinary push button from now on.
    void SetPlainPushButtonStyle();

    bool IsHovered() const { return m_hover; }
    bool HasIcon() const { return !m_icon.isNull(); }
    // The icon as drawn at the button's device pixel ratio.
    QPixmap IconPixmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void SetHover(bool hover);

    QIcon m_icon;
    QSize m_iconSize;   // in device-independent pixels
    bool m_hover = false;
    bool m_keyboardFocus = false;
    bool m_ownerDraw = true;
    // Fill and caption colours are those of start-up; edges follow the palette.
    QColor m_background;
    QColor m_textColour;
};

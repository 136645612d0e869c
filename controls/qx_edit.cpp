#include "controls/qx_edit.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLocale>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

#include "controls/field_colours.h"

namespace {

// The locale's group separator, as the system reports it in at most three
// characters; anything longer is taken as unknown, which removes nothing.
QString SystemThousandsSeparator()
{
    const QString separator = QLocale::system().groupSeparator();
    return separator.size() <= 3 ? separator : QString();
}

} // namespace

QxEdit::QxEdit(QWidget* parent)
    : QLineEdit(parent),
      m_currentBackground(field_colours::kNormal),
      m_baseBackground(field_colours::kNormal),
      m_disabledBackground(ButtonFaceColour()),
      m_thousandsSeparator(SystemThousandsSeparator())
{
    // textEdited comes from the user's changes only, never from setText.
    connect(this, &QLineEdit::textEdited, this, &QxEdit::OnTextEdited);
    connect(this, &QLineEdit::textChanged, this, &QxEdit::UpdateToolTip);
    ApplyBackground(m_currentBackground);
}

void QxEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_baseBackground = readOnly ? field_colours::kReadOnly : field_colours::kNormal;
    ApplyColourRule();
    setReadOnly(readOnly);
}

void QxEdit::SetWritable() { m_writable = true; }

void QxEdit::SetValueText(const QString& text)
{
    m_explanation.clear();
    setText(text);
    UpdateToolTip();
    // setText leaves the cursor, and so the view, at the end of the text; a
    // right-aligned "-100.50dBmV" too wide for its field would lose its sign.
    // A writable field whose value fits keeps the cursor at the end, where
    // the user goes on typing.
    if (m_readOnly || !TextFits())
        setCursorPosition(0);
    if (!m_writable)
        return;
    m_edited = false;
    ApplyBackground(m_readOnly ? field_colours::kReadOnly : field_colours::kNormal);
}

void QxEdit::SetValueText(const std::wstring& text) { SetValueText(QString::fromStdWString(text)); }

std::int64_t QxEdit::ReadNumber() const { return ParseFieldNumber(text(), m_thousandsSeparator); }

void QxEdit::EnableField(bool enable)
{
    if (!enable)
        ApplyBackground(m_disabledBackground);
    else if (m_writable && m_edited)
        ApplyBackground(field_colours::kEdited);
    else
        ApplyBackground(m_baseBackground);
    setEnabled(enable);
}

void QxEdit::SetExplanation(const QString& explanation)
{
    m_explanation = explanation;
    UpdateToolTip();
}

// The room QLineEdit gives its text: the style's contents rectangle less the
// text margins and the edit's own margin of 2 pixels each side, with space
// for the cursor after the last character.
bool QxEdit::TextFits() const
{
    constexpr int kLineEditMargin = 2;
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    const int room = contents.width() - 2 * kLineEditMargin;
    const int cursor = style()->pixelMetric(QStyle::PM_TextCursorWidth, &option, this);
    const int used = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1 + cursor;
    return used <= room;
}

void QxEdit::UpdateToolTip()
{
    if (!m_explanation.isEmpty())
        setToolTip(m_explanation);
    else
        setToolTip(TextFits() ? QString() : text());
}

void QxEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    UpdateToolTip();
}

void QxEdit::SetThousandsSeparator(const QString& separator) { m_thousandsSeparator = separator; }

void QxEdit::OnTextEdited()
{
    if (m_readOnly || !m_writable)
        return;
    m_edited = true;
    ApplyColourRule();
}

void QxEdit::ApplyColourRule()
{
    if (m_readOnly)
        ApplyBackground(field_colours::kReadOnly);
    else if (m_writable && m_edited)
        ApplyBackground(field_colours::kEdited);
    else
        ApplyBackground(field_colours::kNormal);
}

// Active and inactive windows show the state's colour. A disabled field always
// shows the application's current button face, whatever the state's colour is.
void QxEdit::ApplyBackground(const QColor& colour)
{
    m_currentBackground = colour;
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, colour);
        p.setColor(group, QPalette::Text, field_colours::kText);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, ButtonFaceColour());
    p.setColor(QPalette::Disabled, QPalette::Text, field_colours::kText);
    setPalette(p);
    update();
}

// A disabled control shows the button face of the moment: follow the
// application palette when it changes.
bool QxEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        ApplyBackground(m_currentBackground);
    const bool handled = QLineEdit::event(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        UpdateToolTip();
    return handled;
}

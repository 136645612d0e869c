#include "controls/qx_edit.h"

#include <QEvent>
#include <QLocale>
#include <QPalette>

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
    setText(text);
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
    return QLineEdit::event(event);
}

#include "controls/qx_combo.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>

#include "controls/field_colours.h"

QxCombo::QxCombo(QWidget* parent) : QComboBox(parent), m_background(field_colours::kNormal)
{
    setEditable(true);
    // Inline completion would replace what the user typed with a listed name,
    // and every keystroke opens the text as a port name.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    ApplyColours();
}

void QxCombo::SetBackColor(const QColor& colour)
{
    m_background = colour;
    ApplyColours();
}

int QxCombo::AddString(const QString& name)
{
    int index = 0;
    while (index < count() && QString::compare(itemText(index), name, Qt::CaseInsensitive) <= 0)
        ++index;
    insertItem(index, name);
    return index;
}

void QxCombo::ReplaceEntries(const QStringList& names, const QStringList& tooltips)
{
    const QString shown = currentText();
    clear();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int index = AddString(names[i]);
        if (i < tooltips.size() && !tooltips[i].isEmpty())
            setItemData(index, tooltips[i], Qt::ToolTipRole);
    }
    // Filling an empty box makes its first entry current, and clear() empties
    // the edit part: put back what was shown, and let the list open on it
    // when it is listed.
    setCurrentIndex(findText(shown));
    setEditText(shown);
}

void QxCombo::showPopup()
{
    emit DropDownOpening();
    QComboBox::showPopup();
}

void QxCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit DropDownClosed();
}

void QxCombo::ApplyColours()
{
    QPalette p = palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Base, m_background);
        p.setColor(group, QPalette::Text, field_colours::kText);
    }
    p.setColor(QPalette::Disabled, QPalette::Base, ButtonFaceColour());
    p.setColor(QPalette::Disabled, QPalette::Text, field_colours::kText);
    setPalette(p);
    // The edit part and the list are child widgets with palettes of their own.
    if (lineEdit())
        lineEdit()->setPalette(p);
    view()->setPalette(p);
    update();
}

// A disabled control shows the button face of the moment: follow the
// application palette when it changes.
bool QxCombo::event(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        ApplyColours();
    return QComboBox::event(event);
}

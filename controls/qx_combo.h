// The port box: an editable drop-down in the value fields' colours, whose
// list is kept sorted without regard to case and which never completes or
// inserts what the user types.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>
#include <QStringList>

class QxCombo : public QComboBox {
    Q_OBJECT
public:
    explicit QxCombo(QWidget* parent = nullptr);

    // Background of the edit part and the drop-down list; text stays dark blue.
    void SetBackColor(const QColor& colour);
    // Inserts the name at its place in the case-insensitive order, after equal
    // names; returns its index.
    int AddString(const QString& name);
    // Replaces the list with these names (each with its tooltip, in the same
    // order), keeping the text shown in the edit part.
    void ReplaceEntries(const QStringList& names, const QStringList& tooltips);

    void showPopup() override;
    void hidePopup() override;

signals:
    // The list is about to drop down: the moment to fill it again.
    void DropDownOpening();
    // The list has closed, before the entry chosen (if any) is activated.
    void DropDownClosed();

private:
    void ApplyColours();
    bool event(QEvent* event) override;

    QColor m_background;
};

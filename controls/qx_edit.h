// A value field: a single-line edit whose background tells its state
// (read-only, normal, edited and not yet written, disabled), and which reads
// its own text as a number for the write buttons.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <string>

class QxEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit QxEdit(QWidget* parent = nullptr);

    // Read-only fields are light yellow and refuse typing; others light blue.
    void SetReadOnly(bool readOnly);
    // The program may write this field's value to the module; typing then marks it edited.
    void SetWritable();
    // The program shows a value: a writable field loses its edited mark, a
    // read-only field, and any field too narrow for the text, shows the start
    // of the text (a sign is never scrolled away), and an explanation set
    // before is dropped.
    void SetValueText(const QString& text);
    void SetValueText(const std::wstring& text);
    // A tooltip that explains the text shown, until the next SetValueText;
    // without one, a text too wide for the field is its own tooltip.
    void SetExplanation(const QString& explanation);
    // The whole text is drawn within the field at its font.
    bool TextFits() const;
    // "0x" and hexadecimal digits, else a decimal number without the user's
    // thousands separators; 0 for a text that is no number.
    std::int64_t ReadNumber() const;
    // Disabling shows the button face; enabling brings back the state's colour.
    void EnableField(bool enable);

    // The group separator ReadNumber skips; the system locale's by default.
    void SetThousandsSeparator(const QString& separator);

    bool IsEdited() const { return m_edited; }
    bool IsWritable() const { return m_writable; }

private:
    void OnTextEdited();
    void ApplyColourRule();
    void ApplyBackground(const QColor& colour);
    void UpdateToolTip();
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    QColor m_currentBackground;
    QColor m_baseBackground;
    QColor m_disabledBackground; // the button face at construction
    bool m_edited = false;
    bool m_readOnly = false;
    QString m_thousandsSeparator;
    QString m_explanation;
    bool m_writable = false;
};

// The number rule of ReadNumber on a plain text, for callers without a field.
std::int64_t ParseFieldNumber(const QString& text, const QString& thousandsSeparator);

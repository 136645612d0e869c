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
    // The program shows a value: a writable field loses its edited mark.
    void SetValueText(const QString& text);
    void SetValueText(const std::wstring& text);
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
    bool event(QEvent* event) override;

    QColor m_currentBackground;
    QColor m_baseBackground;
    QColor m_disabledBackground; // the button face at construction
    bool m_edited = false;
    bool m_readOnly = false;
    QString m_thousandsSeparator;
    bool m_writable = false;
};

// The number rule of ReadNumber on a plain text, for callers without a field.
std::int64_t ParseFieldNumber(const QString& text, const QString& thousandsSeparator);

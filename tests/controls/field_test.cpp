// Value fields and the port box as the user meets them: colours through their
// states, typing, the number reading of the write buttons, the port list.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QtTest>
#include <cstdint>
#include <limits>

#include "controls/field_colours.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"

namespace {

QColor ShownBackground(const QWidget& w, QPalette::ColorGroup group = QPalette::Active)
{
    return w.palette().color(group, QPalette::Base);
}

// Steps: R = SetReadOnly(true); W = SetReadOnly(false) + SetWritable;
// E = SetReadOnly(false) only; t = the user types "7"; s = SetValueText("5");
// d = EnableField(false); e = EnableField(true).
void Run(QxEdit& edit, const QString& steps)
{
    for (const QChar step : steps) {
        switch (step.unicode()) {
        case u'R': edit.SetReadOnly(true); break;
        case u'W': edit.SetReadOnly(false); edit.SetWritable(); break;
        case u'E': edit.SetReadOnly(false); break;
        case u't': QTest::keyClicks(&edit, QStringLiteral("7")); break;
        case u's': edit.SetValueText(QStringLiteral("5")); break;
        case u'd': edit.EnableField(false); break;
        case u'e': edit.EnableField(true); break;
        default: QFAIL("unknown step");
        }
    }
}

} // namespace

class FieldTest : public QObject {
    Q_OBJECT
private slots:
    void coloursThroughStates_data();
    void coloursThroughStates();
    void disabledFieldFollowsTheButtonFace();
    void readNumber_data();
    void readNumber();
    void readNumberUsesTheSystemSeparatorByDefault();
    void comboSortsWithoutRegardToCase();
    void comboNeitherCompletesNorInserts();
    void comboColours();
};

void FieldTest::coloursThroughStates_data()
{
    using namespace field_colours;
    const QColor face = ButtonFaceColour();
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QColor>("active");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("text");

    QTest::newRow("read-only") << "R" << kReadOnly << true << false << "";
    QTest::newRow("read-only ignores typing") << "Rt" << kReadOnly << true << false << "";
    QTest::newRow("read-only keeps its colour on a value") << "Rs" << kReadOnly << true << false << "5";
    QTest::newRow("read-only disabled") << "Rd" << face << false << false << "";
    QTest::newRow("read-only enabled again") << "Rde" << kReadOnly << true << false << "";
    QTest::newRow("writable untouched") << "W" << kNormal << true << false << "";
    QTest::newRow("writable typed turns pink") << "Wt" << kEdited << true << true << "7";
    QTest::newRow("value after typing clears the mark") << "Wts" << kNormal << true << false << "5";
    QTest::newRow("typed again after a value") << "Wtst" << kEdited << true << true << "57";
    QTest::newRow("editable but not writable never marks") << "Et" << kNormal << true << false << "7";
    QTest::newRow("edited and disabled") << "Wtd" << face << false << true << "7";
    QTest::newRow("edited, disabled, enabled is pink again") << "Wtde" << kEdited << true << true << "7";
    QTest::newRow("value while disabled sets light blue") << "Wtds" << kNormal << false << false << "5";
    QTest::newRow("untouched, disabled, enabled") << "Wde" << kNormal << true << false << "";
}

void FieldTest::coloursThroughStates()
{
    QFETCH(QString, steps);
    QFETCH(QColor, active);
    QFETCH(bool, enabled);
    QFETCH(bool, edited);
    QFETCH(QString, text);

    QxEdit edit;
    Run(edit, steps);

    QCOMPARE(ShownBackground(edit, QPalette::Active), active);
    QCOMPARE(ShownBackground(edit, QPalette::Inactive), active);
    // Whatever the state's colour, a disabled field shows the button face.
    QCOMPARE(ShownBackground(edit, QPalette::Disabled), ButtonFaceColour());
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        QCOMPARE(edit.palette().color(group, QPalette::Text), field_colours::kText);
    QCOMPARE(edit.isEnabled(), enabled);
    QCOMPARE(edit.IsEdited(), edited);
    QCOMPARE(edit.text(), text);
}

void FieldTest::disabledFieldFollowsTheButtonFace()
{
    const QPalette original = QApplication::palette();
    QxEdit edit;
    Run(edit, QStringLiteral("Wd"));

    QPalette changed = original;
    changed.setColor(QPalette::Button, QColor(10, 120, 30));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents(); // as the dialog's event loop would
    const QColor shown = ShownBackground(edit, QPalette::Disabled);
    QApplication::setPalette(original);

    QCOMPARE(shown, QColor(10, 120, 30));
}

void FieldTest::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<qint64>("expected");

    const QString comma = QStringLiteral(",");
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();

    QTest::newRow("hex upper digits") << "0x1F" << comma << qint64{31};
    QTest::newRow("hex lower digits") << "0x1f" << comma << qint64{31};
    QTest::newRow("upper-case prefix is no hex") << "0X1F" << comma << qint64{0};
    QTest::newRow("blank before the prefix") << " 0x1F" << comma << qint64{0};
    QTest::newRow("blank after the prefix") << "0x 1F" << comma << qint64{31};
    QTest::newRow("hex all ones is unsigned") << "0xFFFFFFFF" << comma << qint64{4294967295};
    QTest::newRow("hex over 32 bits is read beyond them") << "0x123456789" << comma << qint64{0x123456789};
    QTest::newRow("prefix without digits") << "0x" << comma << qint64{0};
    QTest::newRow("prefix with no hex digit") << "0xZ1" << comma << qint64{0};
    QTest::newRow("hex stops at a non-digit") << "0x1Fzz" << comma << qint64{31};
    QTest::newRow("thousands separator") << "1,234" << comma << qint64{1234};
    QTest::newRow("several separators") << "12,345,678" << comma << qint64{12345678};
    QTest::newRow("point separator") << "1.234.567" << "." << qint64{1234567};
    QTest::newRow("no-break space separator") << QString::fromUtf16(u"1\u00A0234") << QString::fromUtf16(u"\u00A0")
                                              << qint64{1234};
    QTest::newRow("other separator stops the number") << "1,234" << "." << qint64{1};
    QTest::newRow("empty separator removes nothing") << "1,234" << "" << qint64{1};
    QTest::newRow("negative") << "-5" << comma << qint64{-5};
    QTest::newRow("plus sign") << "+17" << comma << qint64{17};
    QTest::newRow("empty text") << "" << comma << qint64{0};
    QTest::newRow("leading blank") << " 42" << comma << qint64{42};
    QTest::newRow("digits then letters") << "12abc" << comma << qint64{12};
    QTest::newRow("no number") << "abc" << comma << qint64{0};
    QTest::newRow("largest") << "9223372036854775807" << comma << kMax;
    QTest::newRow("above the largest") << "9223372036854775808" << comma << kMax;
    QTest::newRow("smallest") << "-9223372036854775808" << comma << kMin;
    QTest::newRow("below the smallest") << "-99999999999999999999" << comma << kMin;
    QTest::newRow("digit at the 99th character") << QString(98, u' ') + "7" << comma << qint64{7};
    QTest::newRow("digit past the 99th character") << QString(99, u' ') + "7" << comma << qint64{0};
    QTest::newRow("120 characters read as 99") << QString(120, u'1') << comma << kMax;
    QTest::newRow("long number cut at 99") << QString(97, u' ') + "123" << comma << qint64{12};
}

void FieldTest::readNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(qint64, expected);

    QxEdit edit;
    edit.SetThousandsSeparator(separator);
    edit.setText(text);
    QCOMPARE(edit.ReadNumber(), expected);
}

// Run with LC_ALL=de_DE.UTF-8 by CTest: the separator is then "." rather than ",".
void FieldTest::readNumberUsesTheSystemSeparatorByDefault()
{
    const QString separator = QLocale::system().groupSeparator();
    QVERIFY(!separator.isEmpty());
    QxEdit edit;
    edit.SetValueText(std::wstring(L"1") + separator.toStdWString() + L"234");
    QCOMPARE(edit.ReadNumber(), qint64{1234});
}

void FieldTest::comboSortsWithoutRegardToCase()
{
    QxCombo combo;
    for (const char* name : {"ttyUSB1", "COM3", "ttyS0", "com1", "TTYACM0", "COM10"})
        combo.AddString(QString::fromLatin1(name));

    QStringList shown;
    for (int i = 0; i < combo.count(); ++i)
        shown << combo.itemText(i);
    QCOMPARE(shown, (QStringList{"com1", "COM10", "COM3", "TTYACM0", "ttyS0", "ttyUSB1"}));
    QCOMPARE(combo.AddString(QStringLiteral("Com2")), 2);
}

void FieldTest::comboNeitherCompletesNorInserts()
{
    QxCombo combo;
    combo.AddString(QStringLiteral("ttyUSB0"));
    combo.setEditText(QString());
    combo.show();
    combo.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&combo));
    combo.lineEdit()->setFocus();

    QTest::keyClicks(combo.lineEdit(), QStringLiteral("tty"));
    QCOMPARE(combo.currentText(), QStringLiteral("tty"));

    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    QCOMPARE(combo.count(), 1);
    QCOMPARE(combo.currentText(), QStringLiteral("tty"));
}

void FieldTest::comboColours()
{
    QxCombo combo;
    const QColor chosen(200, 220, 240);
    combo.SetBackColor(chosen);

    for (const QWidget* part : {static_cast<const QWidget*>(&combo), static_cast<const QWidget*>(combo.lineEdit()),
                                static_cast<const QWidget*>(combo.view())}) {
        QCOMPARE(ShownBackground(*part, QPalette::Active), chosen);
        QCOMPARE(ShownBackground(*part, QPalette::Inactive), chosen);
        QCOMPARE(part->palette().color(QPalette::Active, QPalette::Text), field_colours::kText);
    }
}

QTEST_MAIN(FieldTest)
#include "field_test.moc"

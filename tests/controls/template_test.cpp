// The dialog templates as the user sees them at the dialog font: every text
// fits its rectangle, every field sits in its group box, nothing overlaps, and
// the control map is complete and consistent.
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QSet>
#include <QStyle>
#include <QtTest>
#include <map>

#include "controls/dialog_font.h"
#include "resources/dialog_templates.h"
#include "resources/dialog_units.h"

namespace {

const DialogTemplate& Main() { return *FindDialogTemplate(kMainDialog); }

QString Text(const ControlTemplate& c) { return QString::fromUtf8(c.text.data(), qsizetype(c.text.size())); }

QString Name(const ControlTemplate& c)
{
    return c.number != kNoNumber ? QString::number(c.number) : QStringLiteral("\"%1\"").arg(Text(c).trimmed());
}

bool IsButton(ControlKind k)
{
    return k == ControlKind::ReadButton || k == ControlKind::WriteButton || k == ControlKind::TextButton ||
           k == ControlKind::IconTextButton;
}

// Controls that belong inside a group box: all but the read buttons (over a
// group's corner), the logo and the frames themselves.
bool BelongsInAGroup(const ControlTemplate& c)
{
    return c.kind != ControlKind::GroupBox && c.kind != ControlKind::ReadButton && c.number != 1094;
}

} // namespace

class TemplateTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogUnitsMapAsWindowsDoes_data();
    void dialogUnitsMapAsWindowsDoes();
    void textFits_data();
    void textFits();
    void everyControlInsideItsGroupBox();
    void labelsOverlapNoFieldOrButton();
    void everythingInsideTheWindow();
    void controlMapIsComplete();
    void tabOrderHoldsEveryTabStopOnce();
    void groupCaptionsLeaveRoomForTheReadButton();
    void fieldStatesAndAlignment();

private:
    // The part of a static text's rectangle that its text covers.
    QRect Drawn(const ControlTemplate& text) const
    {
        QRect r = ToPixels(text, m_base);
        r.setWidth(std::min(r.width(), QFontMetrics(m_font).horizontalAdvance(Text(text))));
        return r;
    }

    QFont m_font;
    DialogBaseUnits m_base{};
};

void TemplateTest::initTestCase()
{
    m_font = DialogFont();
    m_base = BaseUnitsOf(m_font);
    qInfo("dialog font %s, base units %d x %d", qPrintable(QFontInfo(m_font).family()), m_base.cx, m_base.cy);
    QVERIFY(m_base.cx > 0 && m_base.cy > 0);
}

void TemplateTest::dialogUnitsMapAsWindowsDoes_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("divisor");
    QTest::addColumn<int>("pixels");

    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("half rounds up") << 13 << 6 << 4 << 20;
    QTest::newRow("below half rounds down") << 13 << 7 << 4 << 23;
    QTest::newRow("vertical") << 12 << 13 << 8 << 20;
    QTest::newRow("negative half rounds away from zero") << -13 << 6 << 4 << -20;
    QTest::newRow("zero") << 0 << 7 << 4 << 0;
}

void TemplateTest::dialogUnitsMapAsWindowsDoes()
{
    QFETCH(int, units);
    QFETCH(int, base);
    QFETCH(int, divisor);
    QFETCH(int, pixels);
    QCOMPARE(MapDialogUnits(units, base, divisor), pixels);
}

void TemplateTest::textFits_data()
{
    QTest::addColumn<int>("dialog");
    QTest::addColumn<int>("index");
    for (const int d : {kMainDialog, kAboutDialog}) {
        const DialogTemplate& t = *FindDialogTemplate(d);
        for (qsizetype i = 0; i < qsizetype(t.controls.size()); ++i) {
            const ControlTemplate& c = t.controls[i];
            // A picture's window text is never drawn; group captions are
            // checked on the dialog, in the style it draws them with.
            if (!c.text.empty() && c.kind != ControlKind::Picture && c.kind != ControlKind::GroupBox)
                QTest::addRow("%d: %s", d, qPrintable(Name(c))) << d << int(i);
        }
    }
}

void TemplateTest::textFits()
{
    QFETCH(int, dialog);
    QFETCH(int, index);
    const ControlTemplate& c = FindDialogTemplate(dialog)->controls[index];
    const QRect r = ToPixels(c, m_base);
    const QFontMetrics metrics(m_font);
    const QString text = Text(c);

    int needed = 0;
    switch (c.kind) {
    case ControlKind::Label:
    case ControlKind::Legend: {
        QLabel label(text);
        label.setFont(m_font);
        needed = label.sizeHint().width();
        QVERIFY2(label.sizeHint().height() <= r.height(), "label taller than its rectangle");
        break;
    }
    case ControlKind::IconTextButton:
        needed = 3 + 16 + 3 + metrics.horizontalAdvance(text) + 2;
        break;
    default:
        QVERIFY(IsButton(c.kind) || c.kind == ControlKind::DefaultButton);
        needed = metrics.horizontalAdvance(text) + 2 * 3;
        QVERIFY(metrics.height() <= r.height());
        break;
    }
    QVERIFY2(needed <= r.width(), qPrintable(QStringLiteral("%1 needs %2 px, has %3").arg(text).arg(needed).arg(r.width())));
}

void TemplateTest::everyControlInsideItsGroupBox()
{
    for (const ControlTemplate& c : Main().controls) {
        if (!BelongsInAGroup(c))
            continue;
        const QRect r = ToPixels(c, m_base);
        int holders = 0;
        for (const ControlTemplate& g : Main().controls)
            if (g.kind == ControlKind::GroupBox && ToPixels(g, m_base).contains(r))
                ++holders;
        QVERIFY2(holders == 1, qPrintable(Name(c) + " is not inside exactly one group box"));
    }
}

void TemplateTest::labelsOverlapNoFieldOrButton()
{
    for (const ControlTemplate& text : Main().controls) {
        if (text.kind != ControlKind::Label && text.kind != ControlKind::Legend)
            continue;
        for (const ControlTemplate& other : Main().controls) {
            if (other.number == kNoNumber || other.kind == ControlKind::GroupBox)
                continue;
            QVERIFY2(!Drawn(text).intersects(ToPixels(other, m_base)),
                     qPrintable(Name(text) + " overlaps " + Name(other)));
        }
    }
}

void TemplateTest::everythingInsideTheWindow()
{
    for (const int d : {kMainDialog, kAboutDialog}) {
        const DialogTemplate& t = *FindDialogTemplate(d);
        const QRect client(QPoint(0, 0), ToPixels(t, m_base));
        for (const ControlTemplate& c : t.controls)
            QVERIFY2(client.contains(ToPixels(c, m_base)), qPrintable(Name(c)));
    }
}

void TemplateTest::controlMapIsComplete()
{
    std::map<ControlKind, int> kinds;
    QSet<int> numbers;
    for (const ControlTemplate& c : Main().controls) {
        if (c.number == kNoNumber)
            continue;
        QVERIFY2(!numbers.contains(c.number), qPrintable(QString("%1 twice").arg(c.number)));
        numbers.insert(c.number);
        ++kinds[c.kind];
    }
    const int buttons = kinds[ControlKind::ReadButton] + kinds[ControlKind::WriteButton] +
                        kinds[ControlKind::TextButton] + kinds[ControlKind::IconTextButton];
    QCOMPARE(buttons, 20);
    QCOMPARE(kinds[ControlKind::ValueField], 57);
    QCOMPARE(kinds[ControlKind::ComboBox], 1);
    QCOMPARE(kinds[ControlKind::Picture], 2);

    // Every label and legend describes a control that exists.
    for (const ControlTemplate& c : Main().controls)
        if (c.kind == ControlKind::Label || c.kind == ControlKind::Legend)
            QVERIFY2(FindControl(Main(), c.buddy) != nullptr, qPrintable(Name(c)));
    // Buttons carry their icons, pictures their PNGs.
    for (const ControlTemplate& c : Main().controls) {
        if (c.kind == ControlKind::ReadButton)
            QCOMPARE(c.resource, kRefreshIcon);
        if (c.kind == ControlKind::WriteButton)
            QCOMPARE(c.resource, kPencilIcon);
    }
    QCOMPARE(FindControl(Main(), 1032)->resource, kFolderIcon);
    QCOMPARE(FindControl(Main(), 1093)->resource, kModulePicture);
    QCOMPARE(FindControl(Main(), 1094)->resource, kLogoPicture);
}

void TemplateTest::tabOrderHoldsEveryTabStopOnce()
{
    for (const int d : {kMainDialog, kAboutDialog}) {
        const DialogTemplate& t = *FindDialogTemplate(d);
        QSet<int> ordered;
        for (const int number : t.tabOrder) {
            const ControlTemplate* c = FindControl(t, number);
            QVERIFY2(c != nullptr && IsTabStop(*c), qPrintable(QString::number(number)));
            QVERIFY2(!ordered.contains(number), qPrintable(QString("%1 twice").arg(number)));
            ordered.insert(number);
        }
        for (const ControlTemplate& c : t.controls)
            if (IsTabStop(c))
                QVERIFY2(ordered.contains(c.number), qPrintable(Name(c) + " missing from the tab order"));
    }
}

void TemplateTest::groupCaptionsLeaveRoomForTheReadButton()
{
    const QString blanks(7, u' ');
    for (const ControlTemplate& g : Main().controls) {
        if (g.kind != ControlKind::GroupBox)
            continue;
        const ControlTemplate* readButton = nullptr;
        for (const ControlTemplate& b : Main().controls)
            if (b.kind == ControlKind::ReadButton && std::abs(b.y - g.y) <= 3 && b.x >= g.x && b.x <= g.x + 5)
                readButton = &b;
        const QString caption = Text(g);
        if (readButton) {
            // The dialog's test checks that the button covers only these blanks.
            QVERIFY2(caption.startsWith(blanks) && caption[7] != u' ', qPrintable(caption));
        } else {
            QVERIFY2(!caption.startsWith(u' '), qPrintable(caption));
        }
    }
}

void TemplateTest::fieldStatesAndAlignment()
{
    const QSet<int> writable{1027, 1073, 1018, 1035, 1043, 1039, 1045, 1013, 1022, 1024};
    for (const ControlTemplate& c : Main().controls) {
        if (c.kind != ControlKind::ValueField)
            continue;
        QCOMPARE(c.state, writable.contains(c.number) ? FieldState::Writable : FieldState::ReadOnly);
        QCOMPARE(c.align, c.number == 1001 ? TextAlign::Left : TextAlign::Right);
        QCOMPARE(c.height, 12);
    }
}

QTEST_MAIN(TemplateTest)
#include "template_test.moc"

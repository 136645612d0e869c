// The port box's list as the user meets it: filled again from the system
// each time it drops down, with a tooltip for each port and the whole name
// as the box's own tooltip. The system is a tree of the test's own, laid out
// as sysfs and /dev/serial/by-id are.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "controls/qx_combo.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/fake_system.h"

namespace {

// Drops the list down and up again, as a click on the arrow does.
void DropDown(QxCombo* box)
{
    box->showPopup();
    box->hidePopup();
}

QStringList Entries(const QxCombo* box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

QString EntryTooltip(const QxCombo* box, const QString& name)
{
    return box->itemData(box->findText(name), Qt::ToolTipRole).toString();
}

}  // namespace

class PortListTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QStringLiteral("ttyAMA0")); }

    void adaptersPluggedAndUnpluggedShowOnTheNextDropDown();
    void eachEntryTellsWhatTheSystemKnows();
    void theBoxTooltipIsTheWholeName();
};

void PortListTest::adaptersPluggedAndUnpluggedShowOnTheNextDropDown()
{
    FakeSystem system;
    system.AddPlatformPort("ttyAMA0");
    DialogRun run({L"ttyAMA0"});
    run.app().m_sysfsRoot = system.Sysfs();
    run.app().m_serialByIdDir = system.ByIdDir();
    QVERIFY(run.WaitForFlows());
    QxCombo* box = run.dlg().PortBox();
    QCOMPARE(Entries(box), QStringList{"ttyAMA0"});
    run.ClearTrace();

    system.PlugUsbAdapter("ttyUSB0", "A50285BI");
    QCOMPARE(Entries(box), QStringList{"ttyAMA0"});   // nothing looks before the drop-down
    DropDown(box);
    QCOMPARE(Entries(box), (QStringList{"ttyAMA0", "ttyUSB0"}));
    QCOMPARE(box->currentText(), QStringLiteral("ttyAMA0"));
    QCOMPARE(box->currentIndex(), 0);   // the list opens on the port shown

    system.PlugUsbAdapter("ttyUSB1", "B7733QX2");
    system.UnplugUsbAdapter("ttyUSB0", "A50285BI");
    DropDown(box);
    QCOMPARE(Entries(box), (QStringList{"ttyAMA0", "ttyUSB1"}));
    QCOMPARE(box->currentText(), QStringLiteral("ttyAMA0"));

    // The port in use unplugged: its name stays shown, but it is no longer listed.
    box->setEditText(QStringLiteral("ttyUSB1"));
    system.UnplugUsbAdapter("ttyUSB1", "B7733QX2");
    DropDown(box);
    QCOMPARE(Entries(box), QStringList{"ttyAMA0"});
    QCOMPARE(box->currentText(), QStringLiteral("ttyUSB1"));
    QCOMPARE(box->currentIndex(), -1);

    // Looking at the list opens nothing and stores nothing.
    QVERIFY(!run.WaitForFlows(1, 300));
    QCOMPARE(run.StatusTexts(), QStringList());
    QCOMPARE(StoredComPort(), QStringLiteral("ttyAMA0"));
}

void PortListTest::eachEntryTellsWhatTheSystemKnows()
{
    FakeSystem system;
    system.AddPlatformPort("ttyAMA0");
    system.PlugUsbAdapter("ttyUSB0", "A50285BI");
    DialogRun run({L"ttyAMA0", L"ttyUSB0"});
    run.app().m_sysfsRoot = system.Sysfs();
    run.app().m_serialByIdDir = system.ByIdDir();
    QVERIFY(run.WaitForFlows());
    QxCombo* box = run.dlg().PortBox();

    const QString usb = "/dev/ttyUSB0\n"
                        "Driver: ftdi_sio\n"
                        "USB: FTDI FT232R USB UART (0403:6001)\n"
                        "Serial number: A50285BI\n" +
                        QString::fromStdString(system.ByIdDir() + "/" + FakeSystem::ByIdName("A50285BI"));
    const QString platform = "/dev/ttyAMA0\nDriver: uart-pl011";
    // From start-up on, and after every drop-down.
    QCOMPARE(EntryTooltip(box, "ttyUSB0"), usb);
    QCOMPARE(EntryTooltip(box, "ttyAMA0"), platform);
    DropDown(box);
    QCOMPARE(EntryTooltip(box, "ttyUSB0"), usb);
    QCOMPARE(EntryTooltip(box, "ttyAMA0"), platform);
}

void PortListTest::theBoxTooltipIsTheWholeName()
{
    const QString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    StoreComPort(byId);
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QxCombo* box = run.dlg().PortBox();
    QCOMPARE(box->currentText(), byId);
    QCOMPARE(box->toolTip(), byId);

    // The box shows the adapter's serial number with the caret before it:
    // the user goes to the end of the name and types on.
    QTest::keyClick(box->lineEdit(), Qt::Key_End);
    QTest::keyClicks(box->lineEdit(), "x");
    run.dlg().PortTypingTimer().stop();
    QCOMPARE(box->toolTip(), byId + "x");
}

QTEST_MAIN(PortListTest)
#include "tst_port_list.moc"

// The port box's list as the user meets it: filled again from the system
// each time it drops down, with a tooltip for each port and the whole name
// as the box's own tooltip. The system is a tree of the test's own, laid out
// as sysfs and /dev/serial/by-id are.
#include <filesystem>
#include <fstream>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "controls/qx_combo.h"
#include "tests/app/dialog_fixture.h"

namespace {

namespace fs = std::filesystem;

class FakeSystem {
public:
    FakeSystem()
    {
        fs::create_directories(ClassDir());
        fs::create_directories(ByIdDir());
    }

    // An on-board UART: a platform device with its driver and nothing more.
    // (Named as on an ARM board, so that no test ever opens this machine's ttyAMA0.)
    void AddPlatformPort(const std::string& name)
    {
        const fs::path hardware = Root() / "sys" / "devices" / "platform" / "9000000.pl011";
        AddNode(name, hardware, "uart-pl011");
    }
    // A USB adapter plugged in, as the kernel and udev show it.
    void PlugUsbAdapter(const std::string& name, const std::string& serial)
    {
        const fs::path usb = Root() / "sys" / "devices" / "pci0000:00" / "usb1" / ("1-" + serial);
        const fs::path hardware = usb / "1-1:1.0";
        AddNode(name, hardware, "ftdi_sio");
        for (const auto& [file, contents] :
             {std::pair<const char*, std::string>{"idVendor", "0403"}, {"idProduct", "6001"},
              {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}, {"serial", serial}})
            std::ofstream(usb / file) << contents << "\n";
        fs::create_symlink("../../" + name, fs::path(ByIdDir()) / ByIdName(serial));
    }
    void UnplugUsbAdapter(const std::string& name, const std::string& serial)
    {
        fs::remove(ClassDir() / name);
        fs::remove(fs::path(ByIdDir()) / ByIdName(serial));
    }

    static std::string ByIdName(const std::string& serial)
    {
        return "usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    }
    std::string Sysfs() const { return (Root() / "sys").string(); }
    std::string ByIdDir() const { return (Root() / "dev" / "serial" / "by-id").string(); }

private:
    fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
    fs::path ClassDir() const { return Root() / "sys" / "class" / "tty"; }
    void AddNode(const std::string& name, const fs::path& hardware, const std::string& driver)
    {
        const fs::path node = hardware / "tty" / name;
        fs::create_directories(node);
        fs::create_directory_symlink(node, ClassDir() / name);
        fs::create_directory_symlink(hardware, node / "device");
        const fs::path driverDir = Root() / "sys" / "bus" / "any" / "drivers" / driver;
        fs::create_directories(driverDir);
        fs::create_directory_symlink(driverDir, hardware / "driver");
    }

    QTemporaryDir m_dir;
};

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

    QTest::keyClicks(box->lineEdit(), "x");
    run.dlg().PortTypingTimer().stop();
    QCOMPARE(box->toolTip(), byId + "x");
}

QTEST_MAIN(PortListTest)
#include "tst_port_list.moc"

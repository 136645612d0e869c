// The port box on a real X server, as a user meets it: a name typed and then
// the list dropped down with the mouse, a network address typed with pauses,
// a malformed address, and long names in the narrow box.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/port_tooltip.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "serial/network/network_address.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/fake_system.h"
#include "tests/app/sim_line.h"
#include "tests/support/terminal_server.h"

namespace {

constexpr int kStatusField = 1001;

// Lets a pause of the user's pass: a timer started after the last key and due
// after the box's own fires after it, timers firing in the order they are due.
bool PauseLongerThanTheBoxWaits(Hvx5170UtilDlg& dlg)
{
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&later, &QTimer::timeout);
    later.start(dlg.PortTypingTimer().interval() * 2);
    return fired.wait(30000);
}

// The simulator's log holds no request at all.
bool NothingAsked(const QString& log)
{
    QFile file(log);
    return !file.exists() || (file.open(QIODevice::ReadOnly) && !file.readAll().contains('>'));
}

// The main window active, its start over, the port box emptied and holding
// the focus, ready for typing.
QxCombo* EmptyPortBoxWithTheFocus(DialogRun& run)
{
    Hvx5170UtilDlg& dlg = run.dlg();
    if (!run.WaitForFlows())
        return nullptr;
    dlg.activateWindow();   // no window manager gives it the focus
    if (!QTest::qWaitForWindowActive(&dlg))
        return nullptr;
    QxCombo* box = dlg.PortBox();
    box->setFocus(Qt::MouseFocusReason);
    box->setEditText(QString());
    run.ClearTrace();
    return box;
}

enum class TypingEnd { Enter, FocusLeaves };

void EndTyping(QxCombo* box, TypingEnd end)
{
    QTest::keyClick(box->lineEdit(), end == TypingEnd::Enter ? Qt::Key_Return : Qt::Key_Tab);
}

}  // namespace

Q_DECLARE_METATYPE(TypingEnd)

class PortBoxTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QStringLiteral("/nonexistent/ttyZZ7")); }

    void listOpenedOverAHalfTypedNameOpensOnlyTheChoice();
    void typedNetworkAddressWaitsForEnterOrLeaving_data();
    void typedNetworkAddressWaitsForEnterOrLeaving();
    void malformedNetworkAddressIsRefusedAndNeverStored_data();
    void malformedNetworkAddressIsRefusedAndNeverStored();
    void longNamesShowWhatTellsThemApart_data();
    void longNamesShowWhatTellsThemApart();
};

// "ttyUSB1" typed on the way to "ttyUSB10", then the list dropped down with
// the mouse and an entry chosen: only the entry is opened, and the module on
// ttyUSB1 is never asked anything.
void PortBoxTest::listOpenedOverAHalfTypedNameOpensOnlyTheChoice()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("sim.log"));
    const QString halfTyped = dir.filePath(QStringLiteral("ttyUSB1"));
    SimulatorProcess sim({QStringLiteral("--steady"), QStringLiteral("--log"), log, QStringLiteral("--link"), halfTyped});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    FakeSystem system;
    system.AddPlatformPort("ttyZZ9");
    DialogRun run;
    run.app().m_sysfsRoot = system.Sysfs();
    run.app().m_serialByIdDir = system.ByIdDir();
    QxCombo* box = EmptyPortBoxWithTheFocus(run);
    QVERIFY(box != nullptr);

    QTest::keyClicks(box->lineEdit(), halfTyped);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    // Open, and holding the keyboard: the focus changes of its opening are over.
    QTRY_VERIFY(box->view()->isVisible());
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QTRY_VERIFY(box->view()->hasFocus());
    QCOMPARE(run.StatusTexts(), QStringList());

    const int entry = box->findText(QStringLiteral("ttyZZ9"));
    QVERIFY(entry >= 0);
    // Chosen with the keyboard, as the list takes it.
    box->view()->setCurrentIndex(box->model()->index(entry, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    QVERIFY(run.WaitForFlows());

    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(StoredComPort(), QStringLiteral("ttyZZ9"));
    QVERIFY2(NothingAsked(log), "the half-typed name was opened");
}

void PortBoxTest::typedNetworkAddressWaitsForEnterOrLeaving_data()
{
    QTest::addColumn<TypingEnd>("end");
    QTest::newRow("Enter") << TypingEnd::Enter;
    QTest::newRow("focus leaves") << TypingEnd::FocusLeaves;
}

// tcp://127.0.0.1:2400 on the way to …:24001, with a pause there: nothing is
// opened or stored until the user says the address is whole.
void PortBoxTest::typedNetworkAddressWaitsForEnterOrLeaving()
{
    QFETCH(TypingEnd, end);
    QTemporaryDir dir;
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    Ser2netProgram server(dir.path().toStdString(), sim.Port().toStdString());
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QxCombo* box = EmptyPortBoxWithTheFocus(run);
    QVERIFY(box != nullptr);

    const QString url = QString::fromStdWString(server.RawUrl());
    QTest::keyClicks(box->lineEdit(), url.chopped(1));
    QVERIFY(PauseLongerThanTheBoxWaits(dlg));
    QTest::keyClicks(box->lineEdit(), url.right(1));
    QVERIFY(PauseLongerThanTheBoxWaits(dlg));
    QCOMPARE(run.StatusTexts(), QStringList());
    QCOMPARE(StoredComPort(), QStringLiteral("/nonexistent/ttyZZ7"));
    QVERIFY(!run.app().m_line);

    EndTyping(box, end);
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));
    QCOMPARE(StoredComPort(), url);
}

void PortBoxTest::malformedNetworkAddressIsRefusedAndNeverStored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TypingEnd>("end");
    QTest::newRow("a user in the address, Enter") << QStringLiteral("tcp://user@127.0.0.1:24001") << TypingEnd::Enter;
    QTest::newRow("no port number, focus leaves") << QStringLiteral("rfc2217://127.0.0.1") << TypingEnd::FocusLeaves;
    QTest::newRow("slashes missing, Enter") << QStringLiteral("tcp:127.0.0.1:2002") << TypingEnd::Enter;
}

void PortBoxTest::malformedNetworkAddressIsRefusedAndNeverStored()
{
    QFETCH(QString, name);
    QFETCH(TypingEnd, end);
    std::string reason;
    QVERIFY(!ParseNetworkAddress(name.toStdWString(), &reason));
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QxCombo* box = EmptyPortBoxWithTheFocus(run);
    QVERIFY(box != nullptr);

    QTest::keyClicks(box->lineEdit(), name);
    QVERIFY(PauseLongerThanTheBoxWaits(dlg));
    QCOMPARE(run.StatusTexts(), QStringList());
    EndTyping(box, end);
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(dlg.Edit(kStatusField)->toolTip(), QString::fromStdString(reason));
    QCOMPARE(StoredComPort(), QStringLiteral("/nonexistent/ttyZZ7"));
}

void PortBoxTest::longNamesShowWhatTellsThemApart_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("part");   // what the box shows from its left edge
    QTest::newRow("network address") << QStringLiteral("rfc2217://terminal-server-2.lab.example:2002")
                                     << QStringLiteral("rfc2217://terminal-server-2.lab.example:2002");
    QTest::newRow("by-id alias")
        << QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
        << QStringLiteral("A50285BI-if00-port0");
    QTest::newRow("by-path") << QStringLiteral("/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0")
                             << QStringLiteral("pci-0000:00:14.0-usb-0:2:1.0-port0");
}

void PortBoxTest::longNamesShowWhatTellsThemApart()
{
    QFETCH(QString, name);
    QFETCH(QString, part);
    QCOMPARE(name.mid(DistinctivePartStart(name)), part);

    StoreComPort(name);
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(run.WaitForFlows());
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QxCombo* box = dlg.PortBox();
    dlg.Control(1099)->setFocus(Qt::TabFocusReason);
    QLineEdit* edit = box->lineEdit();
    QCOMPARE(edit->text(), name);
    QVERIFY2(edit->fontMetrics().horizontalAdvance(name) > edit->width(), "the name fits the box");
    QCOMPARE(box->toolTip(), name);

    // The part's first character is drawn at the edit part's left edge: the
    // part shows from its start, as far as the box is wide.
    QTRY_VERIFY(!edit->hasFocus());
    QCOMPARE(edit->cursorPosition(), static_cast<int>(name.size() - part.size()));
    edit->grab();   // lays the text out as the screen shows it
    const int left = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    QVERIFY2(left <= edit->contentsRect().left() + 4, qPrintable(QString::number(left)));
}

QTEST_MAIN(PortBoxTest)
#include "tst_port_box.moc"

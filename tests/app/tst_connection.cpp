// The connection check as the user meets it: the port box, the stored
// "ComPort", the module's answers (or silence) on a real pseudo-terminal.
#include <cerrno>
#include <cstring>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "controls/c_button_st.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "panels/panel_flows.h"
#include "tests/app/connected_dialog.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"
#include "tests/support/terminal_server.h"

namespace {

// The edit with this number carries both the status texts and, as its tooltip, the reason for a
// failed open or a notice about the line.
constexpr int kStatus = 1001;
// Holds the module's mode as words, such as "Normal operation", and stays blank when no module of
// the right kind answers.
constexpr int kModeField = 1071;

// These texts are compared character for character with the trace from StatusTexts(), so a change
// of wording in the program has to be repeated here.
const QString kOpened = QStringLiteral("COM port opened successfully!");
// Counting starts at 1, and the program gives up after the third attempt.
QString Attempt(int n) { return QStringLiteral("Try to read mode (cat 1, setting 1) - Attempt %1").arg(n); }
// Follows Attempt(n) with the same n when that attempt fails. The same text is expected after a
// checksum error or an error reply, not just after silence.
QString TimedOut(int n) { return QStringLiteral("Time out while reading mode - %1").arg(n); }

}  // namespace

// Most of the work is done by comparing traces: a test stores a port name or leaves the store
// empty, builds a dialog, lets its start-up flow finish and compares the status texts in order.
// Tests that go on to act on the port box clear the trace first, so that the start-up texts don't
// mix with those of the action.
class ConnectionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row. The stored port outlives a
    // dialog, so without this a name left by one test would be opened at start-up by the next.
    void init() { StoreComPort(QString()); }

    void noPortsAndNothingStored();
    void storedDigitIsOpenedAsComName();
    void typedNameIsOpenedOnceTypingEnds_data();
    void typedNameIsOpenedOnceTypingEnds();
    void typingPastTheModulesPortNeverTalksToIt();
    void choosingFromTheListDropsTheTypedName();
    void pickingTheShownEntryDoesNothing();
    void firstDiscoveredPortIsTakenWhenNothingStored();
    void moduleModes_data();
    void moduleModes();
    void silentModuleGetsThreeAttempts();
    void failedReadsCountAsFailedAttempts_data();
    void failedReadsCountAsFailedAttempts();
    void openErrorsExplainThemselvesInTheTooltip_data();
    void openErrorsExplainThemselvesInTheTooltip();
    void typedNetworkAddressConnectsThroughATerminalServer();
    void slowTerminalServerIsNamedInTheStatusTooltip();
    void startupTickDuringAnotherFlowRunsUnderItsFlag();
    void openErrorTooltipGoesWithItsStatusText();
};

// With nothing to open, the start-up flow leaves no text at all. MODE_NOT_OPENED is kept apart
// from MODE_PORT_FAILED, which means that an open was tried and failed.
void ConnectionTest::noPortsAndNothingStored()
{
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.dlg().PortBox()->currentText(), QString());
    QCOMPARE(run.StatusTexts(), QStringList());
    QCOMPARE(run.app().m_operatingMode, MODE_NOT_OPENED);
    QCOMPARE(run.FieldText(kModeField), QString());
    QCOMPARE(run.FieldText(kStatus), QString());
    QVERIFY(!HasStoredComPort());
}

// The name stays "5" in the box, in m_portName and in the store; a failed open neither rewrites
// nor forgets it. The test relies on the machine having no port that opens under this name.
void ConnectionTest::storedDigitIsOpenedAsComName()
{
    StoreComPort(QStringLiteral("5"));
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.dlg().PortBox()->currentText(), QStringLiteral("5"));
    QCOMPARE(run.app().m_portName, std::wstring(L"5"));
    QCOMPARE(StoredComPort(), QStringLiteral("5"));
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(run.app().m_operatingMode, MODE_PORT_FAILED);
    // No line object is left after a failed open. A port that opens but gets no answer keeps its
    // line, as silentModuleGetsThreeAttempts() checks.
    QVERIFY(!run.app().m_line);
}

// How the user ends typing a port name, and whether the name is then opened
// at once or only after the pause.
enum class TypingEnd { Pause, Return, Enter, FocusLeaves };
// Test data columns travel as QVariant, so addColumn and QFETCH need the enum as a metatype. The
// macro belongs at global scope, after the enum and before its first use as a column.
Q_DECLARE_METATYPE(TypingEnd)

void ConnectionTest::typedNameIsOpenedOnceTypingEnds_data()
{
    QTest::addColumn<TypingEnd>("end");
    QTest::newRow("typing pauses") << TypingEnd::Pause;
    QTest::newRow("Return pressed") << TypingEnd::Return;
    QTest::newRow("Enter on the keypad") << TypingEnd::Enter;
    QTest::newRow("focus moves on") << TypingEnd::FocusLeaves;
}

// Types a name, checks that nothing has happened yet, then ends the typing in one of four ways.
// All four must give the same result: one failed open, the name stored and the typing timer
// stopped.
void ConnectionTest::typedNameIsOpenedOnceTypingEnds()
{
    QFETCH(TypingEnd, end);
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    // A widget has keyboard focus only in the active window, so the hasFocus() check below would
    // fail if the window were not waited for.
    QVERIFY(QTest::qWaitForWindowActive(&run.dlg()));
    QxCombo* box = run.dlg().PortBox();
    box->setFocus(Qt::MouseFocusReason);
    QVERIFY(box->hasFocus());
    run.ClearTrace();

    // Must not exist as a port: the single failure text expected below shows that the name was
    // opened exactly once.
    const QString name = QStringLiteral("zq/97");
    QTest::keyClicks(box->lineEdit(), name);
    QElapsedTimer sinceLastKey;
    // Started after the last key has been delivered, so 500 ms on this clock means at least 500 ms
    // since that key.
    sinceLastKey.start();
    // Nothing is opened or stored while the user types.
    QCOMPARE(run.StatusTexts(), QStringList());
    QVERIFY(!HasStoredComPort());

    switch (end) {
    case TypingEnd::Pause:
        // Here the open comes from a timer, so the event loop has to run. The other cases go
        // straight to the comparison, which would fail if their open were put off.
        QVERIFY(run.WaitForFlows());
        QVERIFY(sinceLastKey.elapsed() >= 500);
        break;
    case TypingEnd::Return:
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        break;
    case TypingEnd::Enter:
        QTest::keyClick(box->lineEdit(), Qt::Key_Enter);
        break;
    case TypingEnd::FocusLeaves:
        // Giving the focus to another control takes it from the line edit, and that loss is the
        // event under test.
        run.dlg().Control(1099)->setFocus(Qt::TabFocusReason);
        break;
    }
    // Enter and focus loss open at once: the flow has already run.
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(QString::fromStdWString(run.app().m_portName), name);
    QCOMPARE(StoredComPort(), name);
    // A timer still running here could open the same name a second time.
    QVERIFY(!run.dlg().PortTypingTimer().isActive());
    // Return and Enter end the typing, not the dialog.
    QVERIFY(run.dlg().isVisible());
}

void ConnectionTest::typingPastTheModulesPortNeverTalksToIt()
{
    // Typing "ttyUSB10" passes "ttyUSB1" on the way: a module there must not
    // be opened or asked anything.
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    run.ClearTrace();
    // The module's complete port name stands in the box just before the last key. With a port
    // /dev/pts/4, for example, typing passes "/dev/pts/4" on its way to "/dev/pts/4x".
    const QString name = sim.Port() + QStringLiteral("x");
    QTest::keyClicks(run.dlg().PortBox()->lineEdit(), name);
    QVERIFY(run.WaitForFlows());
    // Had the module's port been opened on the way, kOpened would stand in the trace before this
    // text.
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(StoredComPort(), name);
    QVERIFY(!run.app().m_line);
}

void ConnectionTest::choosingFromTheListDropsTheTypedName()
{
    DialogRun run({L"/nonexistent/ttyS0", L"/nonexistent/ttyS1"});
    QVERIFY(run.WaitForFlows());
    QxCombo* box = run.dlg().PortBox();
    // With nothing stored, the start-up flow has put the first port into the box; it is emptied so
    // that "tty" is the whole typed name.
    box->setEditText(QString());
    QTest::keyClicks(box->lineEdit(), QStringLiteral("tty"));
    run.ClearTrace();

    const int entry = box->findText(QStringLiteral("/nonexistent/ttyS1"));
    box->setCurrentIndex(entry);
    // QComboBox sends activated() only when the user picks an entry, so setCurrentIndex() alone
    // would not reach the dialog. The order, index first and signal second, is that of a real
    // pick.
    emit box->activated(entry);
    // The entry is opened at once, and the half-typed name never.
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    QCOMPARE(StoredComPort(), QStringLiteral("/nonexistent/ttyS1"));
    QVERIFY(!run.dlg().PortTypingTimer().isActive());
}

void ConnectionTest::pickingTheShownEntryDoesNothing()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    StoreComPort(sim.Port());
    // The stored port is the second one offered. The "OK" below therefore also shows that a stored
    // name wins over the first port discovered.
    DialogRun run({L"/dev/null-not-a-port", sim.Port().toStdWString()});
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));

    QxCombo* box = run.dlg().PortBox();
    const int shown = box->findText(sim.Port());
    // findText() gives -1 for a missing entry, and sending that index would make the check below
    // pass without testing anything.
    QVERIFY(shown >= 0);
    run.ClearTrace();
    // The signal also comes when the user picks the entry already shown. A needless reopen would
    // show up as new status texts.
    emit box->activated(shown);
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts(), QStringList());
    QCOMPARE(run.app().m_operatingMode, MODE_NORMAL);

    // Another entry is opened, and stored.
    run.ClearTrace();
    // Sent without setCurrentIndex(), so the box's text compared below proves that the entry is
    // taken from the index in the signal.
    emit box->activated(box->findText(QStringLiteral("/dev/null-not-a-port")));
    QVERIFY(run.WaitForFlows());
    QCOMPARE(box->currentText(), QStringLiteral("/dev/null-not-a-port"));
    QCOMPARE(StoredComPort(), QStringLiteral("/dev/null-not-a-port"));
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
}

void ConnectionTest::firstDiscoveredPortIsTakenWhenNothingStored()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    // Discovery order, not the list's sorted order, decides.
    DialogRun run({sim.Port().toStdWString(), L"/dev/AAA-sorts-first"});
    QVERIFY(run.WaitForFlows());
    // The list sorts the port discovered second into row 0, so a dialog that simply took the first
    // row would choose the wrong one.
    QCOMPARE(run.dlg().PortBox()->itemText(0), QStringLiteral("/dev/AAA-sorts-first"));
    QCOMPARE(run.dlg().PortBox()->currentText(), sim.Port());
    // A port taken by default is stored just like one the user chose.
    QCOMPARE(StoredComPort(), sim.Port());
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));
}

void ConnectionTest::moduleModes_data()
{
    QTest::addColumn<QStringList>("simArguments");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("modeText");
    // Tells whether fields 1067 and 1062, which are read in normal operation only, are expected to
    // hold text.
    QTest::addColumn<bool>("statusPanelFilled");

    QTest::newRow("normal operation") << QStringList{} << int(MODE_NORMAL)
                                      << QStringLiteral("Normal operation") << true;
    QTest::newRow("firmware upgrade") << QStringList{QStringLiteral("--mode"), QStringLiteral("1")}
                                      << int(MODE_FIRMWARE_UPGRADE) << QStringLiteral("Firmware upgrade")
                                      << false;
    // Ends in the same mode as a silent line but after a single attempt: the module did answer, so
    // asking again would change nothing.
    QTest::newRow("a 5150 is no 5170") << QStringList{QStringLiteral("--type"), QStringLiteral("5150")}
                                       << int(MODE_NO_DEVICE) << QString() << false;
}

void ConnectionTest::moduleModes()
{
    QFETCH(QStringList, simArguments);
    QFETCH(int, mode);
    QFETCH(QString, modeText);
    QFETCH(bool, statusPanelFilled);

    ConnectedDialog connected(QStringList{QStringLiteral("--steady")} + simArguments);
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();

    // Firmware upgrade counts as a successful connection too; only the module of another type gets
    // a different verdict.
    const QString verdict = mode == MODE_NO_DEVICE ? QStringLiteral("No HVX-5170 connected.") : QStringLiteral("OK");
    QCOMPARE(run.StatusTexts(), (QStringList{kOpened, Attempt(1), verdict}));
    QCOMPARE(int(run.app().m_operatingMode), mode);
    QCOMPARE(run.FieldText(kModeField), modeText);
    // Device type (1011) is read in both modes; lock (1067) and power (1062) in normal operation only.
    QCOMPARE(!run.FieldText(1011).isEmpty(), mode >= 0);
    // Comparing two booleans checks both directions: the field is filled when it should be and
    // blank when it should not.
    QCOMPARE(!run.FieldText(1067).isEmpty(), statusPanelFilled);
    QCOMPARE(!run.FieldText(1062).isEmpty(), statusPanelFilled);
    QCOMPARE(run.errorBoxes, QStringList());
}

void ConnectionTest::silentModuleGetsThreeAttempts()
{
    SilentQtLine line;
    QVERIFY(!line.Port().isEmpty());
    StoreComPort(line.Port());
    QElapsedTimer clock;
    // Runs from before the dialog exists, so the time measured takes in the whole start-up flow
    // with its three attempts.
    clock.start();
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts(),
             (QStringList{kOpened, Attempt(1), TimedOut(1), Attempt(2), TimedOut(2), Attempt(3), TimedOut(3),
                          QStringLiteral("Cannot read data; No HVX-5170 connected?!")}));
    // 900 ms is a lower bound only, since a busy machine may take longer. A shorter time would
    // mean that an attempt gave up before its time-out.
    QVERIFY(clock.elapsed() >= 3 * 300);   // three reply time-outs of category 0x01
    QCOMPARE(run.app().m_operatingMode, MODE_NO_DEVICE);
    QCOMPARE(run.FieldText(kModeField), QString());
    QVERIFY(run.app().m_line != nullptr);   // the port stays open
    QCOMPARE(run.errorBoxes, QStringList());
}

void ConnectionTest::failedReadsCountAsFailedAttempts_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("texts");

    // One failed read costs one whole attempt, whether it hits the type read or the mode read. The
    // second attempt then succeeds.
    const QStringList oneFailure{kOpened, Attempt(1), TimedOut(1), Attempt(2), QStringLiteral("OK")};
    // The number after "@" selects the request that goes wrong: in these rows 1 is the type read
    // and 2 the mode read.
    QTest::newRow("checksum error on the type read") << QStringLiteral("checksum@1") << oneFailure;
    QTest::newRow("error reply to the type read") << QStringLiteral("error@1") << oneFailure;
    QTest::newRow("no reply to the mode read") << QStringLiteral("no-reply@2") << oneFailure;
    QTest::newRow("checksum error on the mode read") << QStringLiteral("checksum@2") << oneFailure;
    // This fault lasts through all three attempts, so the trace equals that of a silent module
    // although the type read is not the one that fails.
    QTest::newRow("the mode read never answers")
        << QStringLiteral("no-reply@0x85:1")
        << QStringList{kOpened,     Attempt(1), TimedOut(1), Attempt(2), TimedOut(2),
                       Attempt(3), TimedOut(3), QStringLiteral("Cannot read data; No HVX-5170 connected?!")};
}

void ConnectionTest::failedReadsCountAsFailedAttempts()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, texts);

    ConnectedDialog connected({QStringLiteral("--steady"), QStringLiteral("--fault"), fault});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    QCOMPARE(run.StatusTexts(), texts);
    // The last text of a row also decides the mode expected, so a new row needs no column for it
    // but has to end in exactly "OK" if the connection succeeds.
    QCOMPARE(run.app().m_operatingMode, texts.last() == QStringLiteral("OK") ? MODE_NORMAL : MODE_NO_DEVICE);
}

void ConnectionTest::openErrorsExplainThemselvesInTheTooltip_data()
{
    QTest::addColumn<QString>("port");
    // The rows that fail in the system take their text from strerror(), so they match the wording
    // of the machine that runs the test.
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing device") << QStringLiteral("/nonexistent/ttyUSB7")
                                    << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("missing name under /dev") << QStringLiteral("ttyUSB97")
                                             << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("network port 0") << QStringLiteral("tcp://127.0.0.1:0")
                                    << QStringLiteral("port 0 is out of range: 1 to 65535");
    // A loopback port without a listener refuses the connection, so the row needs no network
    // outside the machine.
    QTest::newRow("nothing listens on the network port")
        << QStringLiteral("rfc2217://127.0.0.1:%1").arg(UnusedLoopbackPort())
        << QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
}

void ConnectionTest::openErrorsExplainThemselvesInTheTooltip()
{
    QFETCH(QString, port);
    QFETCH(QString, reason);

    StoreComPort(port);
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts(), QStringList{QStringLiteral("Can't open COM port")});
    // The status text is the same for all four rows; the tooltip alone tells the reasons apart.
    QCOMPARE(run.dlg().Edit(kStatus)->toolTip(), reason);
    QVERIFY(!run.app().m_line);
    QCOMPARE(run.app().m_operatingMode, MODE_PORT_FAILED);
    QCOMPARE(run.FieldText(kModeField), QString());

    // A later successful open takes the explanation away.
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    run.ClearTrace();
    run.dlg().PortBox()->setEditText(sim.Port());
    // QLineEdit sends textEdited() for the user's edits but not for text set by the program, so it
    // is sent by hand here. The open then follows after the typing pause.
    emit run.dlg().PortBox()->lineEdit()->textEdited(sim.Port());
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));
    QCOMPARE(run.dlg().Edit(kStatus)->toolTip(), QString());
}

void ConnectionTest::typedNetworkAddressConnectsThroughATerminalServer()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    QTemporaryDir dir;
    // Joins the dialog's network line to the simulator's pseudo-terminal. Locals are destroyed in
    // reverse order, so the dialog goes first, then the server, its directory and the simulator.
    Ser2netProgram server(dir.path().toStdString(), sim.Port().toStdString());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QVERIFY(QTest::qWaitForWindowActive(&run.dlg()));
    QxCombo* box = run.dlg().PortBox();
    box->setFocus(Qt::MouseFocusReason);
    run.ClearTrace();

    const QString url = QString::fromStdWString(server.TelnetUrl());
    QTest::keyClicks(box->lineEdit(), url);
    QCOMPARE(run.StatusTexts(), QStringList());   // no half-typed host is tried
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));
    QCOMPARE(run.app().m_operatingMode, MODE_NORMAL);
    QCOMPARE(StoredComPort(), url);   // stored as typed
}

// The network line notes when its exchanges are far slower than the line
// needs (a terminal server without "nodelay"); the dialog names it once, one
// hover away on the status field, after the flow that noticed it.
void ConnectionTest::slowTerminalServerIsNamedInTheStatusTooltip()
{
    ConnectedDialog connected({QStringLiteral("--steady")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    // Shows that the connection itself left no tooltip, so the text found later can only come from
    // the notice.
    QCOMPARE(run.dlg().Edit(kStatus)->toolTip(), QString());

    const std::string notice = "exchanges through the terminal server take 40 ms more than the line needs: "
                               "its accepter probably lacks \"nodelay\"";
    run.app().m_lineNotice = notice;   // as the network line leaves it
    run.ClearTrace();
    // Starts a flow that has nothing to do with opening the port; the notice is shown once it has
    // run.
    run.dlg().Button(control_id::kStatisticsReadButton)->click();
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.dlg().Edit(kStatus)->toolTip(), QString::fromStdString(notice));
    QVERIFY(run.app().m_lineNotice.empty());   // told once
}

void ConnectionTest::startupTickDuringAnotherFlowRunsUnderItsFlag()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    StoreComPort(sim.Port());
    DialogRun run;
    // Before the tick, "Store in FLASH" fails (no port yet) and its error box
    // lets events run: the tick arrives inside that flow.
    bool busyAfterTick = false;
    run.dlg().m_messageBoxHook = [&](const QString& text) {
        run.errorBoxes << text;
        // Runs events for up to 10 seconds while the outer handler is still waiting for its error
        // box. The start-up flow gets its turn here and ends with "OK".
        const bool connected = QTest::qWaitFor([&] { return run.StatusTexts().contains(QStringLiteral("OK")); }, 10000);
        busyAfterTick = connected;
        // Read while the outer handler is still on the stack. If the start-up flow had cleared the
        // flag at its end, this would be false.
        busyAfterTick = busyAfterTick && run.dlg().IsBusy();
    };
    // The handler runs inside click(), and with it the hook and the start-up flow nested in it.
    run.dlg().Button(1030)->click();
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.errorBoxes.size(), 1);
    QVERIFY(run.StatusTexts().contains(QStringLiteral("OK")));
    QVERIFY(busyAfterTick);        // the tick left the handler's flag alone
    QVERIFY(!run.dlg().IsBusy());  // which the handler cleared when it ended
}

void ConnectionTest::openErrorTooltipGoesWithItsStatusText()
{
    StoreComPort(QStringLiteral("/nonexistent/ttyUSB7"));
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QxEdit* status = run.dlg().Edit(kStatus);
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    QCOMPARE(status->toolTip(), reason);

    // Another text in the status field takes the explanation away.
    run.dlg().SetValueText(kStatus, L"Settings stored in FLASH memory");
    QCOMPARE(status->toolTip(), QString());

    // The firmware flow's reopen after the module's reboot explains its own failure.
    ::OpenSelectedPort(run.app(), run.dlg(), true);
    // The reopen uses m_portName, which still names the missing device from start-up, so it fails
    // for the same reason.
    QCOMPARE(run.FieldText(kStatus), QStringLiteral("Can't open COM port"));
    QCOMPARE(status->toolTip(), reason);

    // And a reopen that succeeds leaves no stale reason behind.
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Failure()));
    // Set directly because the reopen goes by this name; the port box still shows the missing
    // device.
    run.app().m_portName = sim.Port().toStdWString();
    ::OpenSelectedPort(run.app(), run.dlg(), true);
    QCOMPARE(run.FieldText(kStatus), QStringLiteral("OK"));
    QCOMPARE(status->toolTip(), QString());
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ConnectionTest)
#include "tst_connection.moc"

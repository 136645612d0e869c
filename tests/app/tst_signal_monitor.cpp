// The signal monitor window against hvx5170-sim --signal sweep: what it shows
// follows the swept dish, it shares the busy flag with the main window's
// flows without losing or repeating a click, it rests while nobody can see
// it, and it outlives failed readings and an unplugged line.
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/signal_monitor_window.h"
#include "app/signal_trend.h"
#include "controls/c_button_st.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "controls/level_bar.h"
#include "controls/lock_lamp.h"
#include "protocol/hvx_handler.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"
#include "tests/support/kicking_server.h"
#include "tests/support/sim_log.h"

namespace {

// One request the simulator logged: "0x91:01".
struct LoggedRequest {
    int number = 0;
    QString setting;
};

// Requests and replies in the simulator's log, in the order it saw them.
// Fails the test (returns false) when a request is not answered before the
// next one: two transactions on the line at once.
bool ReadLoggedRequests(const QString& path, QList<LoggedRequest>& requests)
{
    const SimLog log(path.toStdString());
    if (!std::filesystem::exists(log.Path()))
        return false;
    std::uint32_t open = 0;
    for (const LoggedFrame& frame : log.Frames()) {
        if (frame.text.size() < 7)   // no frame: a note alone
            continue;
        if (frame.IsRequest()) {
            if (open != 0) {
                qWarning("request #%u sent while #%u was unanswered", frame.number, open);
                return false;
            }
            open = frame.number;
            requests << LoggedRequest{static_cast<int>(frame.number),
                                      QStringLiteral("0x%1:%2")
                                          .arg(QString::fromStdString(frame.text.substr(3, 2)),
                                               QString::fromStdString(frame.text.substr(5, 2)))};
        } else if (frame.number == open) {
            open = 0;
        }
    }
    return true;
}

int LoggedRequestCount(const QString& path)
{
    QList<LoggedRequest> requests;
    ReadLoggedRequests(path, requests);
    return static_cast<int>(requests.size());
}

const QStringList kMonitorReading{"0x91:01", "0x91:04", "0x91:05", "0x92:01", "0x92:02", "0x92:03", "0x92:06"};

QStringList StatisticsPanelRead()
{
    QStringList reads;
    for (int setting = 1; setting <= 13; ++setting)
        reads << QStringLiteral("0x92:") + QStringLiteral("%1").arg(setting, 2, 16, QLatin1Char('0')).toUpper();
    return reads;
}

// Runs the test's action at every yield of the engine (while a transaction
// waits for its reply), before the program's own message pump.
struct YieldTap {
    static inline HvxTransport link;
    static inline std::function<void()> action;

    static void Install()
    {
        link = HvxRegisteredTransport();
        HvxTransport tapped = link;
        tapped.yieldHook = &Yield;
        HvxRegisterTransport(tapped);
    }
    static int Yield(void* context)
    {
        if (action)
            action();
        return link.yieldHook != nullptr ? link.yieldHook(context) : 0;
    }
};

// A dialog connected to a simulator that logs every request, with its
// monitor open and reading ten times a second.
struct MonitorRun {
    QTemporaryDir dir;
    QString log = dir.filePath(QStringLiteral("sim.log"));
    QString link = dir.filePath(QStringLiteral("hvx"));
    SimulatorProcess sim;
    std::unique_ptr<DialogRun> run;
    QList<SignalReading> readings;
    int requestsBeforeMonitor = 0;

    explicit MonitorRun(QStringList arguments)
        : sim(arguments << QStringLiteral("--log") << log << QStringLiteral("--link") << link)
    {
    }
    // port: the port the main window opens; the simulator's link by default.
    bool Start(const QString& port = QString())
    {
        if (!sim.IsRunning())
            return false;
        StoreComPort(port.isEmpty() ? link : port);
        run = std::make_unique<DialogRun>();
        if (!run->WaitForFlows() || run->StatusTexts().value(run->StatusTexts().size() - 1) != QLatin1String("OK"))
            return false;
        requestsBeforeMonitor = LoggedRequestCount(log);
        run->dlg().ShowSignalMonitor();
        Window().SetReadingsPerSecond(10);
        Window().m_readingHook = [this](const SignalReading& reading) { readings << reading; };
        return true;
    }
    SignalMonitorWindow& Window() { return *run->dlg().SignalMonitor(); }
    bool WaitForReadings(int count, int timeoutMs = 30000)
    {
        const qsizetype target = readings.size() + count;
        return QTest::qWaitFor([&] { return readings.size() >= target; }, timeoutMs);
    }
};

}  // namespace

class SignalMonitorTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QString()); YieldTap::action = nullptr; }

    void opensFromTheMainWindow_data();
    void opensFromTheMainWindow();
    void followsTheSweptDish();
    void peaksResetToTheCurrentReading();
    void flowClicksDuringReadingsRunOnceAndApart();
    void doubleClickDuringAReadingRunsTheFlowOnce_data();
    void doubleClickDuringAReadingRunsTheFlowOnce();
    void restsWhileNobodyCanSeeIt_data();
    void restsWhileNobodyCanSeeIt();
    void failedReadingShowsItsCodeAndPollingGoesOn();
    void reopensThePortWhenTheLineComesBack();
    void choosingThePortAgainReconnects();
    void deviceTakenIsTakenBackOnlyByItsButton();
    void staleFiguresShowAsStaleAndNotesClearWithTheirCause();
    void toneSwitchSaysWhyWithoutASoundDevice();
};

void SignalMonitorTest::opensFromTheMainWindow_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Ctrl+M") << QStringLiteral("key");
    QTest::newRow("context menu item beside About") << QStringLiteral("menu");
    QTest::newRow("double-click on the statistics group") << QStringLiteral("group");
}

void SignalMonitorTest::opensFromTheMainWindow()
{
    QFETCH(QString, way);
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(dlg.SignalMonitor() == nullptr);
    if (way == QLatin1String("key")) {
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier);
    } else if (way == QLatin1String("menu")) {
        std::unique_ptr<QMenu> menu(dlg.CreateContextMenu(&dlg));
        const QList<QAction*> items = menu->actions();
        QVERIFY(items.size() >= 2);   // the settings files' items follow
        QCOMPARE(items[0]->text(), QStringLiteral("&About Hvx5170BUtil..."));
        QCOMPARE(items[1]->text(), QStringLiteral("&Signal monitor"));
        QCOMPARE(items[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
        items[1]->trigger();
    } else {
        QWidget* group = dlg.Control(1050);
        QVERIFY(group->toolTip().contains(QStringLiteral("Signal monitor")));
        QTest::mouseDClick(group, Qt::LeftButton, {}, QPoint(group->width() / 2, group->height() - 3));
    }
    QVERIFY(dlg.SignalMonitor() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dlg.SignalMonitor()));
    QCOMPARE(dlg.SignalMonitor()->windowTitle(), QStringLiteral("Signal monitor"));
    QVERIFY(dlg.SignalMonitor()->IsPolling());
}

void SignalMonitorTest::followsTheSweptDish()
{
    // Three seconds a swing, no noise: about thirty readings from edge to edge.
    MonitorRun m({QStringLiteral("--signal"), QStringLiteral("sweep:3"), QStringLiteral("--steady")});
    QVERIFY2(m.sim.IsRunning(), qPrintable(m.sim.Failure()));
    QVERIFY(m.Start());
    SignalMonitorWindow& window = m.Window();

    // Each reading as the window shows it, right after it was taken.
    QList<LockLamp::State> lamps;
    QList<std::optional<double>> peakMarks;
    window.m_readingHook = [&](const SignalReading& reading) {
        m.readings << reading;
        lamps << window.Lamp().GetState();
        peakMarks << window.Bar(SignalItem::Snr).PeakMark();
    };
    // Through a whole swing: a lock gained and lost again.
    QVERIFY(QTest::qWaitFor([&] {
        int changes = 0;
        for (qsizetype i = 1; i < m.readings.size(); ++i)
            changes += m.readings[i].Locked() != m.readings[i - 1].Locked();
        return changes >= 2;
    }, 60000));
    window.m_readingHook = nullptr;

    // The lamp shows the lock the simulator served, reading by reading.
    QSet<QString> snrTexts;
    std::map<SignalItem, double> highest;
    int unlocked = 0;
    for (qsizetype i = 0; i < m.readings.size(); ++i) {
        const SignalReading& reading = m.readings[i];
        QCOMPARE(reading.result, HVX_OK);
        QCOMPARE(lamps[i], reading.Locked() ? LockLamp::State::Locked : LockLamp::State::Unlocked);
        unlocked += !reading.Locked();
        snrTexts << QString::fromStdWString(reading[SignalItem::Snr].text);
        for (SignalItem item : SignalMonitorWindow::kFigures) {
            if (const auto& figure = reading[item].figure)
                highest[item] = highest.count(item) ? std::max(highest[item], *figure) : *figure;
        }
        // The peak mark never falls back.
        if (i > 0 && peakMarks[i - 1])
            QVERIFY(peakMarks[i] && *peakMarks[i] >= *peakMarks[i - 1]);
    }
    QVERIFY2(snrTexts.size() >= 5, qPrintable(QStringList(snrTexts.values()).join(QLatin1Char(' '))));

    // The figures shown are the last reading's, in the panels' own texts.
    const SignalReading& last = m.readings.last();
    QCOMPARE(window.Lamp().Word(), last.Locked() ? QStringLiteral("LOCKED") : QStringLiteral("NO LOCK"));
    for (SignalItem item : SignalMonitorWindow::kFigures) {
        QCOMPARE(window.FigureText(item), QString::fromStdWString(last[item].text));
        // Peak hold: the highest figure of the swing, and its mark on the bar.
        QVERIFY2(highest.count(item), SignalItemName(item) ? "no figure at all" : "");
        QCOMPARE(window.Peak(item), std::optional<double>(highest[item]));
        QCOMPARE(window.Bar(item).PeakMark(), std::optional<double>(BarFraction(item, highest[item])));
    }
    QCOMPARE(window.ModulationText(), QString::fromStdWString(last[SignalItem::Modulation].text));
    QCOMPARE(window.CodeRateText(), QString::fromStdWString(last[SignalItem::CodeRate].text));

    // The trend: a point per reading with an SNR, a mark per reading without lock.
    QVERIFY(!window.Trend().SnrPoints().isEmpty());
    QCOMPARE(window.Trend().PowerPoints().size(), m.readings.size());
    QCOMPARE(window.Trend().LockLossMarks().count(), unlocked);
    QVERIFY(window.RateText().endsWith(QStringLiteral("readings/s")));

    // The picture of the window after a sweep, for the documentation.
    const QString shots = qEnvironmentVariable("HVX_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        QVERIFY(window.grab().save(shots + QStringLiteral("/signal-monitor.png")));
}

void SignalMonitorTest::peaksResetToTheCurrentReading()
{
    MonitorRun m({QStringLiteral("--signal"), QStringLiteral("sweep:3"), QStringLiteral("--steady")});
    QVERIFY2(m.sim.IsRunning(), qPrintable(m.sim.Failure()));
    QVERIFY(m.Start());
    QVERIFY(m.WaitForReadings(3));
    m.Window().ResetPeaks();
    for (SignalItem item : SignalMonitorWindow::kFigures)
        QCOMPARE(m.Window().Bar(item).PeakMark(), std::nullopt);
    QVERIFY(m.WaitForReadings(1));
    const SignalReading& after = m.readings.last();
    for (SignalItem item : SignalMonitorWindow::kFigures)
        QCOMPARE(m.Window().Peak(item), after[item].figure);
}

void SignalMonitorTest::flowClicksDuringReadingsRunOnceAndApart()
{
    MonitorRun m({QStringLiteral("--signal"), QStringLiteral("sweep:3")});
    QVERIFY2(m.sim.IsRunning(), qPrintable(m.sim.Failure()));
    QVERIFY(m.Start());
    Hvx5170UtilDlg& dlg = m.run->dlg();
    YieldTap::Install();

    // Clicks on "read statistics" that land in the middle of monitor
    // readings, one per reading, and clicks between readings.
    constexpr int kClicksDuringReadings = 3;
    int clicksDuring = 0;
    bool clickedThisReading = false;
    YieldTap::action = [&] {
        if (!dlg.IsMonitorReading()) {
            clickedThisReading = false;
            return;
        }
        if (clickedThisReading || clicksDuring == kClicksDuringReadings)
            return;
        clickedThisReading = true;
        ++clicksDuring;
        QTest::mouseClick(dlg.Button(1016), Qt::LeftButton);
    };
    m.run->ClearTrace();
    QVERIFY(QTest::qWaitFor([&] { return clicksDuring == kClicksDuringReadings; }, 30000));
    QVERIFY(m.run->WaitForFlows(kClicksDuringReadings));
    YieldTap::action = nullptr;
    constexpr int kClicksBetween = 2;
    for (int i = 0; i < kClicksBetween; ++i) {
        QVERIFY(m.WaitForReadings(1));
        QTest::mouseClick(dlg.Button(1016), Qt::LeftButton);
    }
    QVERIFY(m.WaitForReadings(2));
    QCOMPARE(m.run->errorBoxes, QStringList());

    // In the simulator's log: one transaction at a time, and every request
    // part of a whole monitor reading or of a whole statistics read, one of
    // those per click.
    QList<LoggedRequest> requests;
    QVERIFY(ReadLoggedRequests(m.log, requests));
    const QStringList statistics = StatisticsPanelRead();
    QStringList settings;
    for (qsizetype i = m.requestsBeforeMonitor; i < requests.size(); ++i)
        settings << requests[i].setting;
    int statisticsReads = 0;
    int monitorReadings = 0;
    for (qsizetype at = 0; at < settings.size();) {
        if (settings.mid(at, kMonitorReading.size()) == kMonitorReading) {
            ++monitorReadings;
            at += kMonitorReading.size();
        } else if (settings.mid(at, statistics.size()) == statistics) {
            ++statisticsReads;
            at += statistics.size();
        } else if (at + kMonitorReading.size() > settings.size()
                   && kMonitorReading.mid(0, settings.size() - at) == settings.mid(at)) {
            break;   // a monitor reading still under way when the log was read
        } else {
            QFAIL(qPrintable(QStringLiteral("request #%1 (%2) belongs to no whole reading: %3")
                                 .arg(requests[m.requestsBeforeMonitor + at].number)
                                 .arg(settings[at], settings.mid(std::max<qsizetype>(0, at - 8), 24).join(' '))));
        }
    }
    QCOMPARE(statisticsReads, kClicksDuringReadings + kClicksBetween);
    QVERIFY(monitorReadings >= kClicksDuringReadings);
}

void SignalMonitorTest::doubleClickDuringAReadingRunsTheFlowOnce_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("request");   // made once by the button's flow
    QTest::newRow("Store in FLASH") << 1030 << QStringLiteral("0x02:04");
    QTest::newRow("read statistics") << 1016 << QStringLiteral("0x92:0D");
}

// A double click that lands in a reading: the first click waits for the
// reading's end, the second does nothing, nor does a third while the first
// one's flow runs.
void SignalMonitorTest::doubleClickDuringAReadingRunsTheFlowOnce()
{
    QFETCH(int, button);
    QFETCH(QString, request);
    // The module answers the power level late: every reading lasts over 200 ms.
    MonitorRun m({QStringLiteral("--steady"), QStringLiteral("--fault"), QStringLiteral("delay@0x92:1=200")});
    QVERIFY2(m.sim.IsRunning(), "hvx5170-sim did not start");
    QVERIFY(m.Start());
    Hvx5170UtilDlg& dlg = m.run->dlg();
    YieldTap::Install();
    bool doubleClicked = false;
    bool clickedDuringTheFlow = false;
    YieldTap::action = [&] {
        if (!doubleClicked && dlg.IsMonitorReading()) {
            doubleClicked = true;
            QTest::mouseClick(dlg.Button(button), Qt::LeftButton);
            QTest::mouseClick(dlg.Button(button), Qt::LeftButton);
        } else if (doubleClicked && !clickedDuringTheFlow && dlg.IsBusy() && !dlg.IsMonitorReading()) {
            clickedDuringTheFlow = true;
            QTest::mouseClick(dlg.Button(button), Qt::LeftButton);
        }
    };
    m.run->ClearTrace();
    QVERIFY(m.run->WaitForFlows(1));
    QVERIFY(clickedDuringTheFlow);
    // A second run would start right after the next reading.
    QVERIFY(m.WaitForReadings(2));
    YieldTap::action = nullptr;

    QList<LoggedRequest> requests;
    QVERIFY(ReadLoggedRequests(m.log, requests));
    const qsizetype made = std::count_if(requests.begin() + m.requestsBeforeMonitor, requests.end(),
                                         [&](const LoggedRequest& r) { return r.setting == request; });
    QCOMPARE(made, qsizetype(1));
    QCOMPARE(m.run->errorBoxes, QStringList());
}

void SignalMonitorTest::restsWhileNobodyCanSeeIt_data()
{
    QTest::addColumn<bool>("minimise");
    QTest::newRow("closed") << false;
    QTest::newRow("minimised") << true;
}

void SignalMonitorTest::restsWhileNobodyCanSeeIt()
{
    QFETCH(bool, minimise);
    MonitorRun m({QStringLiteral("--signal"), QStringLiteral("sweep")});
    QVERIFY2(m.sim.IsRunning(), qPrintable(m.sim.Failure()));
    QVERIFY(m.Start());
    SignalMonitorWindow& window = m.Window();
    QVERIFY(m.WaitForReadings(2));
    if (minimise)
        window.showMinimized();
    else
        window.close();
    QVERIFY(!window.IsPolling());
    const int requests = LoggedRequestCount(m.log);
    // Ten ticks' time with events running: nothing reaches the line. This
    // wait stays: that nothing is sent shows only over time.
    QTest::qWait(1000);
    QCOMPARE(LoggedRequestCount(m.log), requests);

    m.run->dlg().ShowSignalMonitor();
    QVERIFY(window.IsPolling());
    QVERIFY(m.WaitForReadings(2));
}

void SignalMonitorTest::failedReadingShowsItsCodeAndPollingGoesOn()
{
    // Every MER read answered with an error reply.
    MonitorRun m({QStringLiteral("--fault"), QStringLiteral("error@0x92:3")});
    QVERIFY2(m.sim.IsRunning(), qPrintable(m.sim.Failure()));
    QVERIFY(m.Start());
    m.run->errorBoxes.clear();   // the main window's own refresh met the fault too
    QVERIFY(m.WaitForReadings(3));
    for (const SignalReading& reading : m.readings)
        QVERIFY(reading.result != HVX_OK);
    const QString code = QString::fromLatin1(HvxResultName(m.readings.last().result));
    QCOMPARE(m.Window().NoteText(), QStringLiteral("Reading failed: ") + code);
    QCOMPARE(m.Window().Lamp().GetState(), LockLamp::State::Unknown);
    QCOMPARE(m.run->errorBoxes, QStringList());
    QVERIFY(m.Window().IsPolling());
}

// The simulator's arguments for a line that hangs up a little after the main
// window's own start, in the middle of the monitor's readings, and is back
// 300 ms later; empty when the simulator does not start.
QStringList HangingUpDuringTheReadings()
{
    // How many requests the main window's start makes.
    MonitorRun probe({QStringLiteral("--steady")});
    if (!probe.Start())
        return {};
    return {QStringLiteral("--steady"), QStringLiteral("--reboot-ms"), QStringLiteral("300"), QStringLiteral("--fault"),
            QStringLiteral("hangup@%1").arg(probe.requestsBeforeMonitor + 17)};
}

// The trace lines of the main window from the first that starts with `from`.
QStringList TraceFrom(const QStringList& trace, const QString& from)
{
    const auto at = std::find_if(trace.begin(), trace.end(), [&](const QString& l) { return l.startsWith(from); });
    return QStringList(at, trace.end());
}

void SignalMonitorTest::reopensThePortWhenTheLineComesBack()
{
    const QStringList hangingUp = HangingUpDuringTheReadings();
    QVERIFY2(!hangingUp.isEmpty(), "hvx5170-sim did not start");
    MonitorRun m(hangingUp);
    QVERIFY(m.Start());
    Hvx5170UtilDlg& dlg = m.run->dlg();
    QStringList notes;
    QStringList mainWhileLost;    // the main window's status and mode as the monitor saw them
    m.Window().m_readingHook = [&](const SignalReading& reading) {
        m.readings << reading;
        if (notes.value(notes.size() - 1) != m.Window().NoteText())
            notes << m.Window().NoteText();
        if (reading.result != HVX_OK && mainWhileLost.isEmpty())
            mainWhileLost << m.run->FieldText(1001) << m.run->FieldText(1071);
    };
    QVERIFY(QTest::qWaitFor([&] { return notes.filter(QStringLiteral("line back")).size() == 1; }, 30000));
    const qsizetype back = m.readings.size();
    QVERIFY(m.WaitForReadings(3));
    for (qsizetype i = back; i < m.readings.size(); ++i)
        QCOMPARE(m.readings[i].result, HVX_OK);

    const QString lost = QStringLiteral("line lost: waiting for %1 to come back").arg(m.link);
    QCOMPARE(notes.filter(QStringLiteral("line lost")), QStringList{lost});
    QCOMPARE(notes.filter(QStringLiteral("line back")), QStringList{QStringLiteral("line back: %1 reopened").arg(m.link)});
    const auto first = [&](const QString& start) {
        return std::find_if(notes.begin(), notes.end(), [&](const QString& n) { return n.startsWith(start); });
    };
    QVERIFY(first(QStringLiteral("line lost")) < first(QStringLiteral("line back")));

    // The main window told the truth at once: the line gone, no mode.
    QCOMPARE(mainWhileLost, (QStringList{lost, QString()}));
    Q_UNUSED(dlg);
    // While it waited it wrote the status once and stored nothing; back, it
    // connected as choosing the port does and refreshed the panels.
    const QStringList after = TraceFrom(m.run->Trace(), QStringLiteral("status: line lost"));
    QCOMPARE(after.filter(QStringLiteral("status: line lost")).size(), 1);
    QCOMPARE(after.filter(QStringLiteral("stored: ")), QStringList());
    QCOMPARE(after.value(1), QStringLiteral("status: COM port opened successfully!"));
    QVERIFY(after.contains(QStringLiteral("status: OK")));
    QCOMPARE(m.run->FieldText(1071), QStringLiteral("Normal operation"));
    QCOMPARE(m.run->errorBoxes, QStringList());
}

// The line lost while the monitor looks, then the port chosen again in the
// main window (Enter in the port box) before the monitor tries: it connects,
// and the monitor reads again.
void SignalMonitorTest::choosingThePortAgainReconnects()
{
    const QStringList hangingUp = HangingUpDuringTheReadings();
    QVERIFY2(!hangingUp.isEmpty(), "hvx5170-sim did not start");
    MonitorRun m(hangingUp);
    QVERIFY(m.Start());
    Hvx5170UtilDlg& dlg = m.run->dlg();
    QVERIFY(QTest::qWaitFor([&] { return m.Window().NoteText().startsWith(QStringLiteral("line lost")); }, 30000));
    m.Window().close();   // the monitor makes no attempt of its own now
    QVERIFY(!m.sim.NextPort().isEmpty());   // the adapter is back

    m.run->ClearTrace();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.PortBox()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(dlg.PortBox()->lineEdit(), Qt::Key_Return);
    QVERIFY(m.run->WaitForFlows());
    QCOMPARE(m.run->StatusTexts().first(), QStringLiteral("COM port opened successfully!"));
    QCOMPARE(m.run->StatusTexts().last(), QStringLiteral("OK"));

    dlg.ShowSignalMonitor();
    QVERIFY(m.WaitForReadings(2));
    QCOMPARE(m.readings.last().result, HVX_OK);
    QVERIFY(!m.Window().NoteText().startsWith(QStringLiteral("line lost")));
    QCOMPARE(m.run->errorBoxes, QStringList());
}

// Another client of the terminal server takes the device (its kick notice):
// the window says so and leaves the device to it, since that client may be
// upgrading the module; its button takes the line back.
void SignalMonitorTest::deviceTakenIsTakenBackOnlyByItsButton()
{
    MonitorRun m({QStringLiteral("--steady")});
    QVERIFY2(m.sim.IsRunning(), "hvx5170-sim did not start");
    KickingServer server(m.link.toStdString());
    QVERIFY(m.Start(QString::fromStdString(server.Url())));
    QVERIFY(m.WaitForReadings(2));
    const auto buttons = m.Window().findChildren<QPushButton*>();
    const auto found = std::find_if(buttons.begin(), buttons.end(), [](const QPushButton* b) {
        return b->text() == QLatin1String("Take the line &back");
    });
    QVERIFY(found != buttons.end());
    QPushButton* takeBack = *found;
    QVERIFY(!takeBack->isVisible());

    server.Kick();
    const QString taken = QStringLiteral("line lost: another client of the terminal server took the device; it is "
                                         "not taken back while that client may use it");
    QVERIFY(QTest::qWaitFor([&] { return m.Window().NoteText() == taken; }, 30000));
    QVERIFY(takeBack->isVisible());
    QCOMPARE(server.Clients(), 1);

    QTest::mouseClick(takeBack, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return m.Window().NoteText().startsWith(QStringLiteral("line back")); }, 30000));
    QCOMPARE(server.Clients(), 2);
    QVERIFY(!takeBack->isVisible());
    QVERIFY(m.WaitForReadings(2));
    QCOMPARE(m.readings.last().result, HVX_OK);
}

// While no reading comes the figures are greyed, the rate says so and the
// trend breaks; the note about the main window's port goes once a reading
// succeeds again.
void SignalMonitorTest::staleFiguresShowAsStaleAndNotesClearWithTheirCause()
{
    MonitorRun m({QStringLiteral("--steady")});
    QVERIFY2(m.sim.IsRunning(), "hvx5170-sim did not start");
    QVERIFY(m.Start());
    SignalMonitorWindow& window = m.Window();
    Hvx5170UtilDlg& dlg = m.run->dlg();
    QVERIFY(m.WaitForReadings(3));
    QVERIFY(!window.ShowsStale());
    QVERIFY(window.RateText().endsWith(QStringLiteral("readings/s")));
    QCOMPARE(window.Trend().Pieces(), 1);
    const QString figure = window.FigureText(SignalItem::Snr);

    // Another port chosen, which does not open: nothing to read.
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.PortBox()->setFocus(Qt::MouseFocusReason);
    dlg.PortBox()->setEditText(QStringLiteral("/nonexistent/ttyZZ7"));
    m.run->ClearTrace();
    QTest::keyClick(dlg.PortBox()->lineEdit(), Qt::Key_Return);
    QVERIFY(m.run->WaitForFlows());
    QTRY_VERIFY(window.NoteText().startsWith(QStringLiteral("No module")));
    QVERIFY(window.ShowsStale());
    QCOMPARE(window.RateText(), QStringLiteral("no readings now"));
    QCOMPARE(window.FigureText(SignalItem::Snr), figure);   // the last figure, greyed
    QCOMPARE(window.Lamp().GetState(), LockLamp::State::Unknown);

    // The module's port chosen again: readings, and the note gone.
    dlg.PortBox()->setEditText(m.link);
    m.run->ClearTrace();
    QTest::keyClick(dlg.PortBox()->lineEdit(), Qt::Key_Return);
    QVERIFY(m.run->WaitForFlows());
    QCOMPARE(m.run->StatusTexts().last(), QStringLiteral("OK"));
    QVERIFY(m.WaitForReadings(2));
    QCOMPARE(m.readings.last().result, HVX_OK);
    QCOMPARE(window.NoteText(), QString());
    QVERIFY(!window.ShowsStale());
    QVERIFY(window.RateText().endsWith(QStringLiteral("readings/s")));
    QCOMPARE(window.Lamp().GetState(), m.readings.last().Locked() ? LockLamp::State::Locked : LockLamp::State::Unlocked);
    // The trend does not join the readings before the gap to those after it.
    QCOMPARE(window.Trend().Pieces(), 2);
    QCOMPARE(window.Trend().SnrPoints().size(), m.readings.size());
}

void SignalMonitorTest::toneSwitchSaysWhyWithoutASoundDevice()
{
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    run.dlg().ShowSignalMonitor();
    const SignalMonitorWindow& window = *run.dlg().SignalMonitor();
    QVERIFY(!window.ToneSwitch().isChecked());   // off until asked for
    if (window.ToneSwitch().isEnabled())
        QSKIP("this machine has a sound device");
    QVERIFY(window.ToneReason().contains(QStringLiteral("no sound device")));
}

QTEST_MAIN(SignalMonitorTest)
#include "tst_signal_monitor.moc"

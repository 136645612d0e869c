// The busy flag keeps flows apart: clicks and port-box changes that arrive
// while a flow lets events run start nothing, and a close request waits for
// the flow to end.
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include "app/about_dlg.h"

#include "controls/c_button_st.h"
#include "controls/qx_combo.h"
#include "protocol/hvx_handler.h"
#include "tests/app/connected_dialog.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

namespace {

// Sits between the engine and the serial link: records every frame sent and,
// at the engine's yield points, runs the test's action before the link's own
// message pump.
struct LineTap {
    static inline HvxTransport link;
    static inline QList<QByteArray> frames;
    static inline std::function<void()> atYield;

    static void Install()
    {
        link = HvxRegisteredTransport();
        frames.clear();
        HvxTransport tapped = link;
        tapped.transmit = &Transmit;
        tapped.yieldHook = &Yield;
        HvxRegisterTransport(tapped);
    }
    static HvxResult Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes,
                              std::uint32_t length)
    {
        frames << QByteArray(reinterpret_cast<const char*>(bytes), length);
        return link.transmit(context, address, bytes, length);
    }
    static int Yield(void* context)
    {
        if (atYield)
            atYield();
        return link.yieldHook != nullptr ? link.yieldHook(context) : 0;
    }
};

}  // namespace

class BusyFlagTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QString()); LineTap::atYield = nullptr; }

    void clicksDuringAFlowStartNothing_data();
    void clicksDuringAFlowStartNothing();
    void closeRequestWaitsForTheFlow();
    void closeWhileIdleClosesAtOnce();
    void aboutBoxLeavesAnUploadRunning();
};

void BusyFlagTest::clicksDuringAFlowStartNothing_data()
{
    QTest::addColumn<int>("flowButton");
    QTest::newRow("refresh") << 1099;
    QTest::newRow("read device properties") << 1007;
    QTest::newRow("read statistics") << 1016;
}

void BusyFlagTest::clicksDuringAFlowStartNothing()
{
    QFETCH(int, flowButton);
    ConnectedDialog connected({QStringLiteral("--steady")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    SimulatorProcess& sim = connected.sim();
    DialogRun& run = connected.run();
    QCOMPARE(run.StatusTexts().last(), QStringLiteral("OK"));
    Hvx5170UtilDlg& dlg = run.dlg();
    LineTap::Install();

    // The flow alone, for reference.
    run.ClearTrace();
    dlg.Button(flowButton)->click();
    QVERIFY(run.WaitForFlows());
    const QList<QByteArray> alone = LineTap::frames;
    QVERIFY(!alone.isEmpty());

    // The same flow while every other handler is asked to run at each yield.
    int posted = 0;
    LineTap::atYield = [&] {
        ++posted;
        for (CButtonST* button : dlg.findChildren<CButtonST*>())
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        QMetaObject::invokeMethod(&dlg, [&dlg] {
            emit dlg.PortBox()->lineEdit()->textEdited(QStringLiteral("x"));
            emit dlg.PortBox()->activated(0);
        }, Qt::QueuedConnection);
    };
    LineTap::frames.clear();
    run.ClearTrace();
    dlg.Button(flowButton)->click();
    QVERIFY(run.WaitForFlows());
    LineTap::atYield = nullptr;

    QVERIFY(posted > 0);
    QCOMPARE(LineTap::frames, alone);       // nothing else reached the line
    QCOMPARE(run.StatusTexts(), QStringList());   // no port opened, nothing stored or flashed
    QCOMPARE(StoredComPort(), sim.Port());
    QCOMPARE(run.errorBoxes, QStringList());
    QVERIFY(!dlg.IsBusy());
}

void BusyFlagTest::closeRequestWaitsForTheFlow()
{
    ConnectedDialog connected({QStringLiteral("--steady")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    Hvx5170UtilDlg& dlg = run.dlg();
    LineTap::Install();

    QSignalSpy finished(&dlg, &QDialog::finished);
    int yieldsAfterClose = 0;
    bool visibleThroughout = true;
    LineTap::atYield = [&] {
        if (yieldsAfterClose++ == 0)
            QMetaObject::invokeMethod(&dlg, &QWidget::close, Qt::QueuedConnection);
        else
            visibleThroughout = visibleThroughout && dlg.isVisible();
    };
    run.ClearTrace();
    dlg.Button(1099)->click();
    LineTap::atYield = nullptr;

    QVERIFY(yieldsAfterClose > 10);   // the refresh went on after the request
    QVERIFY(visibleThroughout);
    QVERIFY(!dlg.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

void BusyFlagTest::closeWhileIdleClosesAtOnce()
{
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    run.dlg().close();
    QVERIFY(!run.dlg().isVisible());
}

// F1 during an upload: the box opens and the upload goes on to its end
// underneath it, rather than waiting until the box is closed.
void BusyFlagTest::aboutBoxLeavesAnUploadRunning()
{
    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("image.hvx"));
    {
        QFile image(imagePath);
        QVERIFY(image.open(QIODevice::WriteOnly));
        image.write(QByteArray(8 * 1024, '\x5A'));
    }
    ConnectedDialog connected({QStringLiteral("--steady"), QStringLiteral("--mode"), QStringLiteral("1"),
                              QStringLiteral("--reboot-ms"), QStringLiteral("100")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    Hvx5170UtilDlg& dlg = run.dlg();
    // The program's own fixed reboot waits, shortened: twice the simulator's
    // 100 ms reboot. This wait stays, as the program's does.
    dlg.m_sleepHook = [](std::uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    dlg.m_fileDialogHook = [&] { return QFile::encodeName(imagePath).toStdString(); };
    dlg.Button(1032)->click();
    QVERIFY(run.WaitForFlows());

    // A box still open after a while is closed, so that a stalled upload
    // shows as a failure and not as a hang.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &dlg, [&dlg] {
        if (auto* about = dlg.findChild<AboutDlg*>())
            about->close();
    });
    bool pressed = false;
    int progressWithBoxOpen = 0;
    QStringList texts;
    dlg.m_traceHook = [&](const QString& line) {
        if (!line.startsWith(QStringLiteral("status: ")))
            return;
        texts << line.mid(8);
        auto* about = dlg.findChild<AboutDlg*>();
        if (about != nullptr && about->isVisible())
            ++progressWithBoxOpen;
        if (!pressed && line.contains(QStringLiteral("phase: Uploading"))) {
            pressed = true;
            giveUp.start(5000);
            QTest::keyClick(&dlg, Qt::Key_F1);
        }
    };
    dlg.Button(1097)->click();

    QVERIFY(pressed);
    QCOMPARE(texts.last(), QStringLiteral("Firmware uploaded"));
    auto* about = dlg.findChild<AboutDlg*>();
    QVERIFY2(about != nullptr && about->isVisible(), "the upload ended only once the box was closed");
    QVERIFY(progressWithBoxOpen > 0);
    QCOMPARE(run.errorBoxes, QStringList());
    about->close();
}

QTEST_MAIN(BusyFlagTest)
#include "tst_busy_flag.moc"

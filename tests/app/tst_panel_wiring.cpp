// The panels' buttons through the dialog, against the simulator: writes reach
// the module and come back, "Store in FLASH" counts, and a firmware upgrade
// runs from "Select" to "Firmware uploaded" with the image intact.
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

#include "controls/c_button_st.h"
#include "controls/field_colours.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "tests/app/connected_dialog.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

class PanelWiringTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QString()); }

    void writeButtonsReachTheModule_data();
    void writeButtonsReachTheModule();
    void storeInFlashCountsTheWrite();
    void upgradeFromSelectToUploaded();
};

void PanelWiringTest::writeButtonsReachTheModule_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("volatile settings") << 1073 << 1074 << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("DVB-S2 ISI") << 1045 << 1047 << QStringLiteral("0x05") << QStringLiteral("5");
    QTest::newRow("LNB voltage") << 1043 << 1044 << QStringLiteral("3") << QStringLiteral("3");
}

void PanelWiringTest::writeButtonsReachTheModule()
{
    QFETCH(int, field);
    QFETCH(int, button);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    ConnectedDialog connected({QStringLiteral("--steady")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    QxEdit* edit = run.dlg().Edit(field);
    QVERIFY(edit->isEnabled());

    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->palette().color(QPalette::Base), field_colours::kEdited);
    run.ClearTrace();
    run.dlg().Button(button)->click();
    QVERIFY(run.WaitForFlows());
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->palette().color(QPalette::Base), field_colours::kNormal);

    // The module holds it: a fresh read shows the same.
    edit->SetValueText(QString());
    run.ClearTrace();
    run.dlg().Button(1099)->click();
    QVERIFY(run.WaitForFlows());
    QCOMPARE(edit->text(), shown);
    QCOMPARE(run.errorBoxes, QStringList());
}

void PanelWiringTest::storeInFlashCountsTheWrite()
{
    ConnectedDialog connected({QStringLiteral("--steady")});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    DialogRun& run = connected.run();
    const int before = run.FieldText(1015).toInt();
    run.ClearTrace();
    run.dlg().Button(1030)->click();
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.StatusTexts(), (QStringList{QString(), QStringLiteral("Settings stored in FLASH memory")}));
    QCOMPARE(run.FieldText(1015).toInt(), before + 1);
}

void PanelWiringTest::upgradeFromSelectToUploaded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString imagePath = dir.filePath(QStringLiteral("image.hvx"));
    const QString receivedPath = dir.filePath(QStringLiteral("received.bin"));
    QByteArray image(5000, Qt::Uninitialized);
    for (char& byte : image)
        byte = static_cast<char>(QRandomGenerator::global()->bounded(256));
    {
        QFile file(imagePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }

    ConnectedDialog connected({QStringLiteral("--steady"), QStringLiteral("--reboot-ms"), QStringLiteral("100"),
                              QStringLiteral("--image-out"), receivedPath});
    QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
    SimulatorProcess& sim = connected.sim();
    DialogRun& run = connected.run();
    Hvx5170UtilDlg& dlg = run.dlg();

    // The module restarts within the shortened waits; the program's own are
    // kept. These waits stay: they stand for the program's own fixed reboot
    // waits, three times the simulator's 100 ms reboot.
    QList<std::uint32_t> waits;
    dlg.m_sleepHook = [&waits](std::uint32_t milliseconds) {
        waits << milliseconds;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    dlg.m_fileDialogHook = [&] { return QFile::encodeName(imagePath).toStdString(); };
    run.ClearTrace();
    dlg.Button(1032)->click();
    QVERIFY(run.WaitForFlows());
    QVERIFY(run.FieldText(1096).endsWith(QStringLiteral("image.hvx")));

    // Text typed into the port box meanwhile is not the port reopened.
    bool typed = false;
    QStringList texts;
    dlg.m_traceHook = [&](const QString& line) {
        if (!line.startsWith(QStringLiteral("status: ")))
            return;
        texts << line.mid(8);
        if (!typed && line.contains(QStringLiteral("Firmware upgrade current phase"))) {
            typed = true;
            dlg.PortBox()->setEditText(QStringLiteral("ttyS0"));
            emit dlg.PortBox()->lineEdit()->textEdited(QStringLiteral("ttyS0"));
        }
    };
    dlg.Button(1097)->click();

    QVERIFY(typed);
    QCOMPARE(texts.last(), QStringLiteral("Firmware uploaded"));
    QVERIFY(texts.contains(QStringLiteral("Rebooting HVX")));
    QCOMPARE(waits, (QList<std::uint32_t>{3000, 10000}));
    QCOMPARE(run.errorBoxes, QStringList());
    QCOMPARE(QString::fromStdWString(run.app().m_portName), sim.Port());
    QCOMPARE(dlg.PortBox()->currentText(), QStringLiteral("ttyS0"));
    QCOMPARE(StoredComPort(), sim.Port());
    QCOMPARE(run.app().m_operatingMode, MODE_NORMAL);
    QFile received(receivedPath);
    QVERIFY(received.open(QIODevice::ReadOnly));
    QCOMPARE(received.readAll(), image);
}

QTEST_MAIN(PanelWiringTest)
#include "tst_panel_wiring.moc"

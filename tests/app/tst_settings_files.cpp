// The context menu's "Save settings to file…" and "Load settings from
// file…" against the simulator: the file saved, the differences shown and
// applied only when confirmed, the panels read again, a bad file refused
// with the error box before anything is written, and the busy flag.
#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/settings_files.h"
#include "controls/qx_edit.h"
#include "panels/profile/profile_reader.h"
#include "panels/profile/profile_settings.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

namespace {

// The menu item with that text, from a fresh context menu.
QAction* MenuItem(Hvx5170UtilDlg& dialog, std::unique_ptr<QMenu>& menu, const QString& text)
{
    menu.reset(dialog.CreateContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

const QString kSave = QStringLiteral("Save settings to file\u2026");
const QString kLoad = QStringLiteral("Load settings from file\u2026");

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Tuner mode 1 and LNB voltage 3 where the simulator has 3 and 2; the I2C
// address of another unit.
const QByteArray kProfile = R"({"format": "hvx5170-settings", "version": 1, "module": {"family": 5170},
    "settings": [{"category": 144, "setting": 10, "raw": 3}, {"category": 144, "setting": 14, "raw": 1},
                 {"category": 1, "setting": 9, "raw": 58}]})";

}  // namespace

class SettingsFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { StoreComPort(QString()); }

    void itemsNeedAModuleInNormalOperation();
    void saveWritesTheModulesSettings();
    void loadAppliesTheDifferencesOnceConfirmedAndReadsThePanels();
    void loadDeclinedWritesNothing();
    void badFileIsRefusedWithTheErrorBox();
    void anotherFlowWaitsWhileLoadAsks();
};

void SettingsFilesTest::itemsNeedAModuleInNormalOperation()
{
    std::unique_ptr<QMenu> menu;
    {
        DialogRun run;
        QAction* save = MenuItem(run.dlg(), menu, kSave);
        QVERIFY(save != nullptr);
        QVERIFY(!save->isEnabled());
        QVERIFY(!MenuItem(run.dlg(), menu, kLoad)->isEnabled());
    }

    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun connected;
    QVERIFY(connected.WaitForFlows());
    QVERIFY(MenuItem(connected.dlg(), menu, kSave)->isEnabled());
    QVERIFY(MenuItem(connected.dlg(), menu, kLoad)->isEnabled());
}

void SettingsFilesTest::saveWritesTheModulesSettings()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rack.json"));
    run.dlg().SettingsFileItems()->m_saveDialogHook = [&] { return path; };
    std::unique_ptr<QMenu> menu;
    MenuItem(run.dlg(), menu, kSave)->trigger();

    QCOMPARE(run.errorBoxes, QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const ProfileReadResult read = ReadProfile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QVERIFY2(read.profile.has_value(), read.fault.c_str());
    QCOMPARE(read.profile->module.type, std::string("HVX-5170B"));
    QCOMPARE(read.profile->settings.size(), ProfileSettings().size());
    // The texts as the panels show the module's values.
    int compared = 0;
    for (const QJsonValue entry : QJsonDocument::fromJson(bytes)[QStringLiteral("settings")].toArray()) {
        const QJsonObject setting = entry.toObject();
        const int field = setting[QStringLiteral("name")] == QStringLiteral("Tuner mode")    ? 1013
                          : setting[QStringLiteral("name")] == QStringLiteral("Frequency")   ? 1018
                          : setting[QStringLiteral("name")] == QStringLiteral("I2C address") ? 1027
                                                                                              : 0;
        if (field != 0) {
            QCOMPARE(setting[QStringLiteral("text")].toString(), run.FieldText(field));
            ++compared;
        }
    }
    QCOMPARE(compared, 3);
}

void SettingsFilesTest::loadAppliesTheDifferencesOnceConfirmedAndReadsThePanels()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QCOMPARE(run.FieldText(1013), QStringLiteral("3"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("west.json"));
    WriteFile(path, kProfile);
    run.dlg().m_fileDialogHook = [&] { return QFile::encodeName(path).toStdString(); };
    QString question;
    run.dlg().SettingsFileItems()->m_confirmHook = [&](const QString& text) {
        question = text;
        return true;
    };
    std::unique_ptr<QMenu> menu;
    MenuItem(run.dlg(), menu, kLoad)->trigger();

    QCOMPARE(question, QStringLiteral("Write these settings from west.json to the module?\n\n"
                                      "Tuner mode: 3 -> 1\n"
                                      "LNB voltage: 2 -> 3\n\n"
                                      "The file's I2C address: 0x60 -> 0x3A belongs to the module it came "
                                      "from and is not changed."));
    QCOMPARE(run.errorBoxes, QStringList());
    // The panels read again: tuner mode 1 brings the bandwidth in.
    QCOMPARE(run.FieldText(1013), QStringLiteral("1"));
    QCOMPARE(run.FieldText(1043), QStringLiteral("3"));
    QCOMPARE(run.FieldText(1024), QStringLiteral("36"));
    QCOMPARE(run.FieldText(1027), QStringLiteral("0x60"));
    QVERIFY(!run.dlg().IsBusy());
}

void SettingsFilesTest::loadDeclinedWritesNothing()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("west.json"));
    WriteFile(path, kProfile);
    run.dlg().m_fileDialogHook = [&] { return QFile::encodeName(path).toStdString(); };
    run.dlg().SettingsFileItems()->m_confirmHook = [](const QString&) { return false; };
    std::unique_ptr<QMenu> menu;
    MenuItem(run.dlg(), menu, kLoad)->trigger();

    run.dlg().RefreshAll();   // what the module holds now
    QCOMPARE(run.FieldText(1013), QStringLiteral("3"));
    QCOMPARE(run.FieldText(1043), QStringLiteral("2"));
    QCOMPARE(run.errorBoxes, QStringList());
}

void SettingsFilesTest::badFileIsRefusedWithTheErrorBox()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.json"));
    WriteFile(path, R"({"format": "hvx5170-settings", "version": 2})");
    run.dlg().m_fileDialogHook = [&] { return QFile::encodeName(path).toStdString(); };
    bool asked = false;
    run.dlg().SettingsFileItems()->m_confirmHook = [&](const QString&) { return asked = true; };
    std::unique_ptr<QMenu> menu;
    MenuItem(run.dlg(), menu, kLoad)->trigger();

    QCOMPARE(run.errorBoxes,
             QStringList{QStringLiteral("new.json is version 2 of the settings format; this program reads version 1")});
    QVERIFY(!asked);
}

void SettingsFilesTest::anotherFlowWaitsWhileLoadAsks()
{
    SimulatorProcess sim({QStringLiteral("--steady")});
    QVERIFY2(sim.IsRunning(), "hvx5170-sim did not start");
    StoreComPort(sim.Port());
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("west.json"));
    WriteFile(path, kProfile);
    run.dlg().m_fileDialogHook = [&] { return QFile::encodeName(path).toStdString(); };
    bool saveAsked = false;
    run.dlg().SettingsFileItems()->m_saveDialogHook = [&] {
        saveAsked = true;
        return QString();
    };
    bool busyWhileAsking = false;
    run.dlg().SettingsFileItems()->m_confirmHook = [&](const QString&) {
        // The question box lets events run: a Save chosen meanwhile is turned away.
        busyWhileAsking = run.dlg().IsBusy();
        run.dlg().SettingsFileItems()->SaveSettings();
        return false;
    };
    std::unique_ptr<QMenu> menu;
    MenuItem(run.dlg(), menu, kLoad)->trigger();
    QVERIFY(busyWhileAsking);
    QVERIFY(!saveAsked);
    QVERIFY(!run.dlg().IsBusy());
}

QTEST_MAIN(SettingsFilesTest)
#include "tst_settings_files.moc"

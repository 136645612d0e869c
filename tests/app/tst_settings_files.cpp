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
#include "tests/app/connected_dialog.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

namespace {

// The menu item with that text, from a fresh context menu.
QAction* MenuItem(Hvx5170UtilDlg& dialog, std::unique_ptr<QMenu>& menu, const QString& text)
{
    // Replacing the menu deletes the one from an earlier call, and any action that menu owned goes
    // with it. Finish with a returned action before calling again with the same pointer.
    menu.reset(dialog.CreateContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    // Null when no item has exactly this text; a caller that uses the result without checking
    // would crash instead of failing the test.
    return nullptr;
}

// The text ends in the single ellipsis character, not three dots, and MenuItem compares whole
// strings, so both items must match to the character.
const QString kSave = QStringLiteral("Save settings to file\u2026");
const QString kLoad = QStringLiteral("Load settings from file\u2026");

// QVERIFY returns from this helper alone: after a failed open the test is marked failed, but its
// caller carries on. The file is closed when the function returns, so the bytes are on disk before
// a load reads them.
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

// The dialog on the simulator, with a folder for the files it is given.
class Connected {
public:
    // False when the simulator or the dialog's connection did not come up.
    bool Start() { return m_connected.Started(); }
    DialogRun& run() { return m_connected.run(); }
    Hvx5170UtilDlg& dlg() { return run().dlg(); }
    SettingsFiles& files() { return *dlg().SettingsFileItems(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // Writes the file and makes it the open dialog's choice.
    void Offer(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        WriteFile(path, bytes);
        // The path is captured by value because the hook runs later, from Choose, when this
        // function's local is gone.
        dlg().m_fileDialogHook = [path] { return QFile::encodeName(path).toStdString(); };
    }
    void Choose(const QString& item)
    {
        std::unique_ptr<QMenu> menu;
        QAction* action = MenuItem(dlg(), menu, item);
        QVERIFY(action != nullptr);
        action->trigger();
    }

private:
    // Members are destroyed in reverse order, so the folder goes before the dialog and the
    // simulator do; nothing in their shutdown may need its files.
    ConnectedDialog m_connected{{QStringLiteral("--steady")}};
    QTemporaryDir m_dir;
};

}  // namespace

// Each test builds its own Connected, so settings written by one load do not reach the next test.
class SettingsFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function, so a port stored by one test does not carry
    // over to the next.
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
        // The inner block ends this unconnected dialog before the connected one below is started.
        DialogRun run;
        QAction* save = MenuItem(run.dlg(), menu, kSave);
        QVERIFY(save != nullptr);
        QVERIFY(!save->isEnabled());
        // This call replaces the menu that held the save action, which is why that action is
        // checked first.
        QVERIFY(!MenuItem(run.dlg(), menu, kLoad)->isEnabled());
    }
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    QVERIFY(MenuItem(c.dlg(), menu, kSave)->isEnabled());
    QVERIFY(MenuItem(c.dlg(), menu, kLoad)->isEnabled());
}

void SettingsFilesTest::saveWritesTheModulesSettings()
{
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    const QString path = c.Path(QStringLiteral("rack.json"));
    c.files().m_saveDialogHook = [&] { return path; };
    c.Choose(kSave);

    QCOMPARE(c.run().errorBoxes, QStringList());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The view does not own its text, so bytes must stay alive while it is read.
    const ProfileReadResult read = ReadProfile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QVERIFY2(read.profile.has_value(), read.fault.c_str());
    QCOMPARE(read.profile->module.type, std::string("HVX-5170B"));
    QCOMPARE(read.profile->settings.size(), ProfileSettings().size());
    // The texts as the panels show the module's values.
    int compared = 0;
    for (const QJsonValue entry : QJsonDocument::fromJson(bytes)[QStringLiteral("settings")].toArray()) {
        const QJsonObject setting = entry.toObject();
        // Maps a setting's name to the control that shows it; 0 marks the settings this test does
        // not compare.
        const int field = setting[QStringLiteral("name")] == QStringLiteral("Tuner mode")    ? 1013
                          : setting[QStringLiteral("name")] == QStringLiteral("Frequency")   ? 1018
                          : setting[QStringLiteral("name")] == QStringLiteral("I2C address") ? 1027
                                                                                              : 0;
        if (field != 0) {
            QCOMPARE(setting[QStringLiteral("text")].toString(), c.run().FieldText(field));
            ++compared;
        }
    }
    // Without this count the loop would pass even if the names had changed and nothing was
    // compared.
    QCOMPARE(compared, 3);
}

void SettingsFilesTest::loadAppliesTheDifferencesOnceConfirmedAndReadsThePanels()
{
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    // Confirms the starting value, so the 1 read after the load proves a change.
    QCOMPARE(c.run().FieldText(1013), QStringLiteral("3"));
    c.Offer(QStringLiteral("west.json"), kProfile);
    QString question;
    c.files().m_confirmHook = [&](const QString& text) {
        question = text;
        return true;
    };
    c.Choose(kLoad);

    // Tuner mode comes first although the file lists the LNB voltage first, so the order is not
    // the file's. The file's raw 58 is shown as 0x3A (3 * 16 + 10).
    QCOMPARE(question, QStringLiteral("Write these settings from west.json to the module?\n\n"
                                      "Tuner mode: 3 -> 1\n"
                                      "LNB voltage: 2 -> 3\n\n"
                                      "The file's I2C address: 0x60 -> 0x3A belongs to the module it came "
                                      "from and is not changed."));
    QCOMPARE(c.run().errorBoxes, QStringList());
    // The panels read again: tuner mode 1 brings the bandwidth in.
    QCOMPARE(c.run().FieldText(1013), QStringLiteral("1"));
    QCOMPARE(c.run().FieldText(1043), QStringLiteral("3"));
    QCOMPARE(c.run().FieldText(1024), QStringLiteral("36"));
    QCOMPARE(c.run().FieldText(1027), QStringLiteral("0x60"));
    QVERIFY(!c.dlg().IsBusy());
}

void SettingsFilesTest::loadDeclinedWritesNothing()
{
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    c.Offer(QStringLiteral("west.json"), kProfile);
    c.files().m_confirmHook = [](const QString&) { return false; };
    c.Choose(kLoad);

    // Without a fresh read the fields could still show the old values even if the load had written
    // new ones.
    c.dlg().RefreshAll();   // what the module holds now
    QCOMPARE(c.run().FieldText(1013), QStringLiteral("3"));
    QCOMPARE(c.run().FieldText(1043), QStringLiteral("2"));
    QCOMPARE(c.run().errorBoxes, QStringList());
}

void SettingsFilesTest::badFileIsRefusedWithTheErrorBox()
{
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    c.Offer(QStringLiteral("new.json"), R"({"format": "hvx5170-settings", "version": 2})");
    bool asked = false;
    // The assignment both records the question and answers yes, so a load that wrongly asked would
    // also go on to write.
    c.files().m_confirmHook = [&](const QString&) { return asked = true; };
    c.Choose(kLoad);

    QCOMPARE(c.run().errorBoxes,
             QStringList{QStringLiteral("new.json is version 2 of the settings format; this program reads version 1")});
    QVERIFY(!asked);
}

void SettingsFilesTest::anotherFlowWaitsWhileLoadAsks()
{
    Connected c;
    QVERIFY2(c.Start(), "hvx5170-sim did not start or answer");
    c.Offer(QStringLiteral("west.json"), kProfile);
    bool saveAsked = false;
    c.files().m_saveDialogHook = [&] {
        saveAsked = true;
        return QString();
    };
    bool busyWhileAsking = false;
    c.files().m_confirmHook = [&](const QString&) {
        // The question box lets events run: a Save chosen meanwhile is turned away.
        busyWhileAsking = c.dlg().IsBusy();
        // Called directly from inside the running load, so the second flow meets the busy flag
        // while the first still holds it.
        c.files().SaveSettings();
        return false;
    };
    c.Choose(kLoad);
    // Also proves the question was asked: the flag stays false if the hook never ran, and the next
    // check would then pass for nothing.
    QVERIFY(busyWhileAsking);
    QVERIFY(!saveAsked);
    // Declining must release the flag too, or later flows would stay locked out.
    QVERIFY(!c.dlg().IsBusy());
}

QTEST_MAIN(SettingsFilesTest)
#include "tst_settings_files.moc"

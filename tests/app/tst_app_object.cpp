// The application object: its version text, its profile, and the port it
// closes when the process ends.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "app/version_text.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

class AppObjectTest : public QObject {
    Q_OBJECT
private slots:
    void versionText_data();
    void versionText();
    void profileLivesUnderTheOrganisation();
    void portStaysOpenAfterTheDialogAndClosesWithTheApplication();
};

void AppObjectTest::versionText_data()
{
    QTest::addColumn<bool>("hasRecord");
    QTest::addColumn<QList<quint32>>("translations");   // language << 16 | code page
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString english = QStringLiteral("\\StringFileInfo\\040904b0\\FileVersion");
    QTest::newRow("no version record") << false << QList<quint32>{} << QString() << QStringLiteral("?");
    QTest::newRow("no translation") << true << QList<quint32>{} << english << QStringLiteral("?");
    QTest::newRow("translation without FileVersion") << true << QList<quint32>{0x040904B0} << QString()
                                                     << QString();
    QTest::newRow("FileVersion under another translation")
        << true << QList<quint32>{0x040704B0} << english << QString();
    QTest::newRow("first translation decides")
        << true << QList<quint32>{0x040904B0, 0x040704B0} << english << QStringLiteral("2.3.4.5");
    QTest::newRow("lower-case hexadecimal key")
        << true << QList<quint32>{0x0C0A04E4} << QStringLiteral("\\StringFileInfo\\0c0a04e4\\FileVersion")
        << QStringLiteral("2.3.4.5");
}

void AppObjectTest::versionText()
{
    QFETCH(bool, hasRecord);
    QFETCH(QList<quint32>, translations);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    VersionRecord record;
    for (const quint32 t : translations)
        record.translations.push_back({static_cast<std::uint16_t>(t >> 16), static_cast<std::uint16_t>(t)});
    if (!key.isEmpty())
        record.strings.emplace(key.toStdString(), L"2.3.4.5");
    QCOMPARE(QString::fromStdWString(VersionTextFromRecord(hasRecord ? &record : nullptr)), expected);
}

void AppObjectTest::profileLivesUnderTheOrganisation()
{
    // The program's own name, not the executable's: this test program has
    // another name and must still find the dialog's profile.
    {
        DialogRun run;
        run.dlg().StorePortName(L"ttyUSB3");
    }
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Quarnex/hvx5170util.conf"));
    QVERIFY2(QFileInfo::exists(file), qPrintable(file));
    QFile conf(file);
    QVERIFY(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    QVERIFY(text.contains("[Hvx5170Util]"));
    QVERIFY(text.contains("ComPort=ttyUSB3"));
}

void AppObjectTest::portStaysOpenAfterTheDialogAndClosesWithTheApplication()
{
    SilentQtLine line;
    auto app = std::make_unique<Hvx5170UtilApp>();
    QCOMPARE(app->OpenComPort(line.Port().toStdWString()), 0);
    const int fd = app->m_line->Descriptor();
    QVERIFY(fd >= 0);
    {
        StoreComPort(QString());
        Hvx5170UtilDlg dialog(*app);
        dialog.show();
        dialog.close();
    }
    QVERIFY(fcntl(fd, F_GETFD) != -1);   // closing the window leaves the port open

    app.reset();
    QCOMPARE(fcntl(fd, F_GETFD), -1);
    HvxRegisterTransport(HvxTransport{});
}

QTEST_MAIN(AppObjectTest)
#include "tst_app_object.moc"

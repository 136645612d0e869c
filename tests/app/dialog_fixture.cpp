#include "tests/app/dialog_fixture.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include "controls/qx_edit.h"
#include "protocol/hvx_handler.h"

namespace {

QSettings Profile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quarnex"),
                     QStringLiteral("hvx5170util"));
}

}  // namespace

void StoreComPort(const QString& text)
{
    QSettings profile = Profile();
    if (text.isNull())
        profile.remove(QStringLiteral("Hvx5170Util/ComPort"));
    else
        profile.setValue(QStringLiteral("Hvx5170Util/ComPort"), text);
}

QString StoredComPort()
{
    return Profile().value(QStringLiteral("Hvx5170Util/ComPort")).toString();
}

bool HasStoredComPort()
{
    return Profile().contains(QStringLiteral("Hvx5170Util/ComPort"));
}

DialogRun::DialogRun(std::vector<std::wstring> portNames)
{
    m_app.m_portNames = std::move(portNames);
    m_dialog = std::make_unique<Hvx5170UtilDlg>(m_app);
    m_dialog->m_traceHook = [this](const QString& line) { m_trace << line; };
    m_dialog->m_messageBoxHook = [this](const QString& text) { errorBoxes << text; };
    m_dialog->m_sleepHook = [](std::uint32_t) {};
    m_dialog->show();
}

DialogRun::~DialogRun()
{
    m_dialog.reset();
    // The engine keeps its registration; it must not outlive this object.
    HvxRegisterTransport(HvxTransport{});
}

bool DialogRun::WaitForFlows(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_trace.count(QStringLiteral("idle")) >= count; }, timeoutMs);
}

QStringList DialogRun::StatusTexts() const
{
    QStringList texts;
    for (const QString& line : m_trace) {
        if (line.startsWith(QStringLiteral("status: ")))
            texts << line.mid(8);
    }
    return texts;
}

QString DialogRun::FieldText(int control)
{
    return m_dialog->Edit(control)->text();
}

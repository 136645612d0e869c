#include "tests/app/sim_line.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
{
    const QString program = qEnvironmentVariable("HVX5170_SIM");
    if (program.isEmpty()) {
        m_failure = QStringLiteral("HVX5170_SIM is not set: run the test through CTest");
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000)) {
        m_failure = QStringLiteral("cannot start %1: %2").arg(program, m_process.errorString());
        return;
    }
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000)) {
            m_failure = QStringLiteral("%1 printed no line path: %2").arg(program, m_process.errorString());
            return;
        }
    }
    m_port = QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

QString SimulatorProcess::NextPort(int timeoutMs)
{
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(timeoutMs))
            return {};
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

SimulatorProcess::~SimulatorProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

SilentLine::SilentLine()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return;
    m_port = QString::fromLocal8Bit(ptsname(m_master));
}

SilentLine::~SilentLine()
{
    if (m_master >= 0)
        close(m_master);
}

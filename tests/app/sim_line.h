// Serial lines for the dialog's tests: the simulator program on a
// pseudo-terminal, or a pseudo-terminal that nobody answers.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// hvx5170-sim (path from $HVX5170_SIM) on a pseudo-terminal of its own.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    bool IsRunning() const { return !m_port.isEmpty(); }
    // Why it is not running: for the test's failure message.
    const QString& Failure() const { return m_failure; }
    // The slave side's path, as the simulator prints it first.
    const QString& Port() const { return m_port; }
    // Waits for the simulator to print the path of a new line (after a
    // hang-up it simulated); empty when none came within timeoutMs.
    QString NextPort(int timeoutMs = 30000);

private:
    QProcess m_process;
    QString m_port;
    QString m_failure;
};

// A pseudo-terminal whose other side is held open but never answers.
class SilentLine {
public:
    SilentLine();
    ~SilentLine();
    SilentLine(const SilentLine&) = delete;
    SilentLine& operator=(const SilentLine&) = delete;

    const QString& Port() const { return m_port; }

private:
    int m_master = -1;
    QString m_port;
};

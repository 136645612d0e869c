// Serial lines for the dialog's tests, with their paths as QString: the
// simulator program on a pseudo-terminal, or a pseudo-terminal that nobody
// answers. Both are the test-support library's.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "tests/support/programs.h"
#include "tests/support/silent_line.h"

// hvx5170-sim on a pseudo-terminal of its own.
class SimulatorProcess {
public:
    explicit SimulatorProcess(const QStringList& arguments = {});

    bool IsRunning() const { return m_sim != nullptr; }
    // Why it is not running: for the test's failure message.
    const QString& Failure() const { return m_failure; }
    // The slave side's path, as the simulator prints it first.
    const QString& Port() const { return m_port; }
    // Waits for the simulator to print the path of a new line (after a
    // hang-up it simulated); empty when none came within timeoutMs.
    QString NextPort(int timeoutMs = 30000);

private:
    std::unique_ptr<SimProcess> m_sim;
    QString m_port;
    QString m_failure;
};

// A pseudo-terminal whose other side is held open but never answers.
class SilentQtLine : public SilentLine {
public:
    QString Port() const { return QString::fromStdString(Path()); }
};

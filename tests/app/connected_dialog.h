// hvx5170-sim on a line of its own, stored as the dialog's port, and the
// dialog started on it with its start-up flows ended: how every test of a
// connected dialog begins.
//
//   ConnectedDialog connected({QStringLiteral("--steady")});
//   QVERIFY2(connected.Started(), qPrintable(connected.Failure()));
//   DialogRun& run = connected.run();
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "tests/app/dialog_fixture.h"
#include "tests/app/sim_line.h"

class ConnectedDialog {
public:
    explicit ConnectedDialog(const QStringList& simArguments);

    bool Started() const { return m_failure.isEmpty(); }
    // Why it did not start: the simulator's reason, or the dialog's flows.
    const QString& Failure() const { return m_failure; }
    SimulatorProcess& sim() { return m_sim; }
    DialogRun& run() { return *m_run; }   // only once Started()

private:
    SimulatorProcess m_sim;
    std::unique_ptr<DialogRun> m_run;   // goes before the simulator
    QString m_failure;
};

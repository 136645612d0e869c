#include "tests/app/connected_dialog.h"

ConnectedDialog::ConnectedDialog(const QStringList& simArguments) : m_sim(simArguments)
{
    if (!m_sim.IsRunning()) {
        m_failure = m_sim.Failure();
        return;
    }
    StoreComPort(m_sim.Port());
    m_run = std::make_unique<DialogRun>();
    if (!m_run->WaitForFlows())
        m_failure = QStringLiteral("the dialog's start-up flows did not end on ") + m_sim.Port();
}

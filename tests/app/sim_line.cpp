#include "tests/app/sim_line.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

SimulatorProcess::SimulatorProcess(const QStringList& arguments)
{
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toStdString());
    try {
        m_sim = std::make_unique<SimProcess>(args);
        m_port = QString::fromStdString(m_sim->LinePath());
    } catch (const std::exception& failure) {
        m_failure = QString::fromStdString(failure.what());
    }
}

QString SimulatorProcess::NextPort(int timeoutMs)
{
    if (m_sim == nullptr)
        return {};
    const std::optional<std::string> line = m_sim->ReadLine(std::chrono::milliseconds(timeoutMs));
    return line ? QString::fromStdString(*line) : QString();
}

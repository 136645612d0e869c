// Opening and closing the application's port.
#include <cstring>
#include <string>

#include "session/hvx_app_core.h"

Hvx5170UtilAppCore::Hvx5170UtilAppCore() = default;
Hvx5170UtilAppCore::~Hvx5170UtilAppCore() { CloseComPort(); }

void Hvx5170UtilAppCore::CloseComPort() {
    if (!m_line) return;
    m_promptWakeups.reset();
    m_line.reset();
}

std::string Hvx5170UtilAppCore::OpenFailureReason() const {
    return m_openReason.empty() ? std::strerror(m_openErrno) : m_openReason;
}

bool Hvx5170UtilAppCore::LineHungUp() const { return m_line && m_line->HungUp(); }

int Hvx5170UtilAppCore::OpenComPort(const std::wstring& name) {
    CloseComPort();
    LineOpening opening = OpenLine(name, m_awaitRefusalAtOpening);
    m_openErrno = opening.error;
    m_openReason = std::move(opening.reason);
    m_lineFault = opening.fault;
    m_line = std::move(opening.line);   // also when a settings step failed: the port stays open
    if (m_line) m_promptWakeups.emplace();
    if (opening.result != 0) return opening.result;

    HvxRegisterTransport(HvxTransport{
        .transmit = ComPortSend,
        .receive = ComPortReceive,
        .delay = ComPortDelay,
        .yieldHook = MessagePumpCallback,
        .context = this,
    });
    return 0;
}

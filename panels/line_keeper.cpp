#include <algorithm>
#include <limits>

#include "panels/panel_flows.h"
#include "panels/signal_monitor.h"

namespace {

// The module answers on the line: its type can be read.
bool ModuleAnswers() {
    std::uint32_t type = 0;
    return HvxReadModuleType(&type) == HVX_OK;
}

}  // namespace

LineKeeper::LineKeeper(Hvx5170UtilAppCore& app, std::wstring portText, Reopen reopen)
    : m_app(app), m_portText(std::move(portText)), m_reopen(std::move(reopen)) {
    if (!m_reopen) {
        m_reopen = [this] { return m_app.OpenComPort(PortNameToOpen(m_portText)) == 0; };
    }
}

bool LineKeeper::AfterReading(HvxResult result, std::uint64_t nowMs) {
    if (m_lost || result == HVX_OK) return false;
    // The module, not the line: the line is up and nobody else has the device.
    if (m_app.m_line && !m_app.LineHungUp() && !AnotherClientHasTheDevice(m_app.m_lineFault)) return false;
    m_fault = m_app.m_lineFault;
    if (m_app.m_line) m_app.CloseComPort();
    m_lost = true;
    Schedule(nowMs, AnotherClientHasTheDevice(m_fault) ? kHeldRetryMs : kRetryMs);
    return true;
}

void LineKeeper::Resume(std::uint64_t nowMs) {
    if (!m_lost) return;
    m_waitsForUser = false;
    m_nextAttemptMs = nowMs;
}

bool LineKeeper::TryReopen(std::uint64_t nowMs) {
    if (!m_lost) return true;
    if (m_waitsForUser) return false;
    // An open port is not yet a line: a terminal server accepts connections
    // with nothing behind it.
    if (m_reopen() && ModuleAnswers()) {
        m_lost = false;
        m_fault = LineFault::None;
        return true;
    }
    m_fault = m_app.m_lineFault;
    if (m_app.m_line) m_app.CloseComPort();
    Schedule(nowMs, AnotherClientHasTheDevice(m_fault) ? kHeldRetryMs : std::min(m_waitMs * 2, kMaxRetryMs));
    return false;
}

void LineKeeper::Forget() {
    m_lost = false;
    m_waitsForUser = false;
}

void LineKeeper::Schedule(std::uint64_t nowMs, std::uint32_t waitMs) {
    m_waitMs = waitMs;
    m_nextAttemptMs = nowMs + m_waitMs;
    // A device taken from us is not taken back unasked.
    m_waitsForUser = m_fault == LineFault::DeviceTaken;
    if (m_waitsForUser) m_nextAttemptMs = std::numeric_limits<std::uint64_t>::max();
}

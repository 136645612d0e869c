// A monitor's port across hang-ups: one notice when the line goes, then a
// reopening attempt every kRetryMs until it is back, so that an unplugged
// adapter costs neither a flood of failed requests nor a busy loop.
#include "panels/panel_flows.h"
#include "panels/signal_monitor.h"

LineKeeper::LineKeeper(Hvx5170UtilAppCore& app, std::wstring portText, Reopen reopen)
    : m_app(app), m_portText(std::move(portText)), m_reopen(std::move(reopen)) {
    if (!m_reopen) {
        m_reopen = [this] { return m_app.OpenComPort(PortNameToOpen(m_portText)) == 0; };
    }
}

bool LineKeeper::AfterReading(HvxResult result, std::uint64_t nowMs) {
    if (m_lost || result == HVX_OK) return false;
    if (m_app.m_comHandle >= 0 && !m_app.LineHungUp()) return false;   // the module, not the line
    m_app.CloseComPort();
    m_lost = true;
    m_nextAttemptMs = nowMs + kRetryMs;
    return true;
}

bool LineKeeper::TryReopen(std::uint64_t nowMs) {
    if (!m_lost) return true;
    if (m_reopen()) {
        m_lost = false;
        return true;
    }
    if (m_app.m_comHandle >= 0) m_app.CloseComPort();
    m_nextAttemptMs = nowMs + kRetryMs;
    return false;
}

#include "panels/flow_gate.h"

#include <utility>

bool FlowGate::Run(Flow flow) {
    if (m_state == State::Reading && !m_kept && !m_closeRequested) {
        m_kept = std::move(flow);
        return true;
    }
    if (m_state != State::Idle) return false;
    m_state = State::Flow;
    flow();
    m_state = State::Idle;
    if (m_onFlowEnd) m_onFlowEnd();
    CloseIfAsked();
    return true;
}

bool FlowGate::BeginReading() {
    if (m_state != State::Idle) return false;
    m_state = State::Reading;
    return true;
}

void FlowGate::EndReading() {
    if (m_state != State::Reading) return;
    m_state = State::Idle;
    if (CloseIfAsked()) {
        m_kept = nullptr;
        return;
    }
    // Taken out first: a click while the kept request runs finds nothing kept
    // and a flow running, and is dropped.
    Flow kept = std::exchange(m_kept, nullptr);
    if (kept) Run(std::move(kept));
}

void FlowGate::RequestClose() {
    m_closeRequested = true;
    if (m_state == State::Idle) CloseIfAsked();
}

bool FlowGate::CloseIfAsked() {
    if (!m_closeRequested) return false;
    m_closeRequested = false;
    if (m_onClose) m_onClose();
    return true;
}

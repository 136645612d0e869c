// One flow at a time, for a front end whose events keep running while a flow
// talks to the module (the engine's message pump lets clicks through).
//
// How a front end uses it:
//
//   FlowGate gate;
//   gate.m_onFlowEnd = [..] { ... };             // after every flow (a trace)
//   gate.m_onClose = [..] { really close };      // a close, once nothing runs
//
//   a button:       gate.Run([..] { ReadStatisticsPanel(app, view); });
//   the close box:  gate.RequestClose();          // closes now, or when the flow ends
//   a monitor tick: if (!gate.BeginReading()) return;   // a flow runs: skip the tick
//                   read ...;
//                   gate.EndReading();             // runs the request kept, or closes
//
// The rules:
// - while a flow runs, Run() does nothing: a click is not queued behind it;
// - while a monitor reading runs, the first Run() is kept and runs as soon as
//   the reading ends (a click during a reading is not lost); any other Run()
//   while it waits or runs does nothing, exactly as during a flow;
// - a close asked for while anything runs happens once it has ended; a
//   request still kept then is dropped.
#pragma once

#include <functional>

class FlowGate {
public:
    using Flow = std::function<void()>;

    // Runs `flow` at once when nothing runs; keeps it while a reading runs and
    // nothing is kept yet. False when it was dropped.
    bool Run(Flow flow);

    // A monitor reading takes the gate as a flow does: false while anything
    // holds it. EndReading() gives it back.
    bool BeginReading();
    void EndReading();

    // Closes now when nothing runs, else when the running flow or reading ends.
    void RequestClose();

    bool Busy() const { return m_state != State::Idle; }
    bool Reading() const { return m_state == State::Reading; }
    // A request waits for the reading to end.
    bool HasKeptRequest() const { return static_cast<bool>(m_kept); }

    std::function<void()> m_onFlowEnd;
    std::function<void()> m_onClose;

private:
    enum class State { Idle, Flow, Reading };
    // Back to idle: a close asked for meanwhile happens now. True when it did.
    bool CloseIfAsked();

    State m_state = State::Idle;
    Flow m_kept;
    bool m_closeRequested = false;
};

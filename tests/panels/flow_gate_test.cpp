// The flow gate: what runs, what waits and what is dropped when clicks,
// monitor readings and a close request meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/flow_gate.h"

namespace {

// One thing a user or a timer does. A click's flow logs its name when it
// starts and runs its `during` steps while it runs (the events its message
// pump lets through); "." marks each flow's end, "|" a mark step.
struct Step {
    char op;            // 'c' click, 'r' begin a reading, 'e' end it, 'x' close, 'm' mark
    std::string name;   // a click's flow
    std::vector<Step> during;
};

Step Click(std::string name, std::vector<Step> during = {}) { return {'c', std::move(name), std::move(during)}; }
const Step kRead{'r', {}, {}};
const Step kEnd{'e', {}, {}};
const Step kClose{'x', {}, {}};
const Step kMark{'m', {}, {}};

struct GateCase {
    const char* name;
    std::vector<Step> steps;
    std::string log;
};

void Play(FlowGate& gate, const std::vector<Step>& steps, std::string& log) {
    for (const Step& step : steps) {
        switch (step.op) {
        case 'c':
            gate.Run([&gate, &step, &log] {
                log += step.name;
                Play(gate, step.during, log);
            });
            break;
        case 'r':
            if (!gate.BeginReading()) log += "skip";
            break;
        case 'e': gate.EndReading(); break;
        case 'x': gate.RequestClose(); break;
        case 'm': log += "|"; break;
        }
    }
}

class Gate : public testing::TestWithParam<GateCase> {};

TEST_P(Gate, RunsKeepsOrDrops) {
    FlowGate gate;
    std::string log;
    gate.m_onFlowEnd = [&] { log += "."; };
    gate.m_onClose = [&] { log += "closed"; };
    Play(gate, GetParam().steps, log);
    EXPECT_EQ(log, GetParam().log);
    EXPECT_FALSE(gate.Busy());
    EXPECT_FALSE(gate.HasKeptRequest());
}

INSTANTIATE_TEST_SUITE_P(
    FlowGate, Gate,
    testing::Values(
        GateCase{"ClickWhileIdleRunsAtOnce", {Click("a"), kMark}, "a.|"},
        GateCase{"ClicksDuringAFlowDoNothing", {Click("a", {Click("b"), Click("c")})}, "a."},
        GateCase{"ClickDuringAReadingRunsWhenItEnds", {kRead, Click("a"), kMark, kEnd}, "|a."},
        GateCase{"DoubleClickDuringAReadingRunsOnce", {kRead, Click("a"), Click("a"), kEnd}, "a."},
        GateCase{"OnlyTheFirstOfTwoClicksIsKept", {kRead, Click("a"), Click("b"), kEnd, Click("c")}, "a.c."},
        GateCase{"ClickWhileTheKeptOneRunsDoesNothing", {kRead, Click("a", {Click("b")}), kEnd}, "a."},
        GateCase{"ReadingDuringAFlowIsSkipped", {Click("a", {kRead, kEnd, Click("b")})}, "askip."},
        GateCase{"ReadingWhileAClickWaitsIsSkipped", {kRead, Click("a", {kRead}), kEnd}, "askip."},
        GateCase{"CloseDuringAFlowWaitsForItsEnd", {Click("a", {kClose, kMark})}, "a|.closed"},
        GateCase{"CloseDuringAReadingDropsTheKeptClick", {kRead, Click("a"), kClose, kMark, kEnd}, "|closed"},
        GateCase{"ClickAfterACloseRequestIsDropped", {kRead, kClose, Click("a"), kEnd}, "closed"},
        GateCase{"CloseWhileIdleClosesAtOnce", {kClose, kMark}, "closed|"}),
    [](const testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

}  // namespace

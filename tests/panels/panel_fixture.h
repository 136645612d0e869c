// A module on the loopback line, the shared application state and a
// recording view, for running the panel flows against the simulated module.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "module_line.h"
#include "panels/panel_flows.h"
#include "session/hvx_app_core.h"
#include "tests/support/recording_view.h"

inline HvxSimOptions SteadyModule(std::uint32_t mode = 0) {
    HvxSimOptions options;
    options.steady = true;
    options.mode = mode;
    return options;
}

class PanelFixture {
public:
    explicit PanelFixture(HvxSimOptions options = SteadyModule(),
                          OperatingMode mode = MODE_NORMAL)
        : line(std::make_unique<ModuleLine>(std::move(options))) {
        line->Register();
        app.m_operatingMode = mode;
    }

    std::unique_ptr<ModuleLine> line;
    Hvx5170UtilAppCore app;
    RecordingView view;
};

inline HvxSimFault NoReplyTo(std::uint32_t category, std::uint32_t setting) {
    HvxSimFault fault;
    fault.kind = HvxSimFaultKind::NoReply;
    fault.category = category;
    fault.setting = setting;
    return fault;
}

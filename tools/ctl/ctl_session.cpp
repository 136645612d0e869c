#include "tools/ctl/ctl_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/connection_text.h"
#include "panels/panel_flows.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_port.h"
#include "tools/ctl/ctl_signals.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"

Session::Session(std::optional<std::wstring> portOption) : m_portOption(std::move(portOption)) {}

bool CtlApp::SendAllowed() {
    const int interruptions = Interruptions();
    if (interruptions == 0) {
        return true;
    }
    if (UpgradeGuarded()) {
        // The second interruption stops the upload before its next request.
        m_upgradeAborted = interruptions >= 2;
        return !m_upgradeAborted;
    }
    CloseComPort();
    PrintError("interrupted");
    std::exit(kExitFailure);
}

bool Session::ChoosePort() {
    std::wstring stored;
    if (!m_portOption) {
        stored = StoredComPort();
        if (stored.empty()) {
            m_app.EnumerateComPorts();
        }
    }
    m_portText = ChoosePortText(m_portOption, stored, m_app.m_portNames);
    if (m_portText.empty()) {
        PrintError("no serial port found and no stored \"ComPort\"; name one with --port");
        return false;
    }
    return true;
}

bool Session::OpenPort() {
    const std::wstring name = PortNameToOpen(m_portText);
    const int result = m_app.OpenComPort(name);
    if (result == 0) {
        return true;
    }
    PrintStatusLine(OpenPortResultText(result));
    PrintHeldBackStatus();
    if (m_app.m_openErrno != 0) {
        PrintError(ToUtf8(name) + ": " + m_app.OpenFailureReason());
    }
    m_app.CloseComPort();
    return false;
}

void PrintError(std::string_view message) {
    std::fprintf(stderr, "hvx5170ctl: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

int UsageError(std::string_view message, std::string_view command) {
    PrintError(message);
    if (command.empty()) {
        std::fprintf(stderr, "Try 'hvx5170ctl --help'.\n");
    } else {
        std::fprintf(stderr, "Try 'hvx5170ctl %.*s --help'.\n", static_cast<int>(command.size()),
                     command.data());
    }
    return kExitUsage;
}

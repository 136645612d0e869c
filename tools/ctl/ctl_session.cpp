#include "tools/ctl/ctl_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/connection_text.h"
#include "display/utf8_text.h"
#include "panels/panel_flows.h"
#include "protocol/hvx_handler.h"
#include "serial/port_path.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_errors.h"
#include "tools/ctl/ctl_port.h"
#include "tools/ctl/ctl_signals.h"
#include "tools/ctl/ctl_view.h"

namespace {

constexpr const char* kNamePortAdvice =
    "name the module's port with --port PORT or HVX5170_PORT (\"hvx5170ctl ports\" lists the ports)";

}  // namespace

Session::Session(std::optional<std::wstring> portOption, std::string command)
    : m_portOption(std::move(portOption)), m_command(std::move(command)) {
    TellLineFaultsOf(&m_app);
}

Session::~Session() { TellLineFaultsOf(nullptr); }

bool CtlApp::SendAllowed() {
    const int interruptions = Interruptions();
    if (interruptions == 0) {
        return true;
    }
    switch (CurrentInterruptRule()) {
    case InterruptRule::kEndBetweenReadings:
        return true;   // the reading under way is finished; the command ends after it
    case InterruptRule::kConfirmThenStopUpload:
        // The second interruption stops the upload before its next request.
        m_upgradeAborted = interruptions >= 2;
        return !m_upgradeAborted;
    case InterruptRule::kEndBeforeNextRequest:
        break;
    }
    CloseComPort();
    PrintError("interrupted");
    std::exit(kExitFailure);
}

int Session::ChoosePort(PortUse use) {
    std::wstring stored;
    if (!m_portOption) {
        stored = StoredComPort();
        if (stored.empty() && use == PortUse::kRead) {
            m_app.EnumerateComPorts();
        }
    }
    m_portText = ChoosePortText(m_portOption, stored, m_app.m_portNames);
    m_portGuessed = !m_portOption && stored.empty();
    if (!m_portText.empty()) {
        return kExitOk;
    }
    if (use == PortUse::kWrite) {
        PrintError(m_command +
                   " changes the module, so it needs its port named: give --port PORT, set "
                   "HVX5170_PORT or choose the port in hvx5170util (\"hvx5170ctl ports\" lists them)");
        return kExitUsage;
    }
    PrintError("no port named and no serial port found; " + std::string(kNamePortAdvice));
    return kExitFailure;
}

bool Session::OpenPort() {
    const std::wstring name = PortNameToOpen(m_portText);
    const int result = m_app.OpenComPort(name);
    if (result == 0) {
        return true;
    }
    PrintStatusLine(OpenPortResultText(result));
    PrintHeldBackStatus();
    PrintOpenFailure(m_portText, m_app);
    m_app.CloseComPort();
    return false;
}

int Session::Finished(int status) const {
    // A command that failed through a flow with texts of its own (the
    // connection check's "No HVX-5170 connected?!") still says what the
    // network did.
    if (status != kExitOk && m_app.m_lineFault != LineFault::None && !LineFaultTold()) {
        PrintError(ShownPortName(PortNameToOpen(m_portText)) + ": " + LineFaultText(m_app.m_lineFault));
    }
    if (!m_app.m_lineNotice.empty()) {
        PrintError(m_app.m_lineNotice);   // told once, at the end, whatever the outcome
    }
    if (status == kExitFailure && m_portGuessed && !m_portText.empty()) {
        // The reasons given were about a port the user never chose.
        PrintError("no port named, so the first port found (" + ToUtf8(m_portText) + ") was tried; " +
                   kNamePortAdvice);
    }
    return status;
}

int Session::Connect(PortUse use) {
    if (const int status = ChoosePort(use); status != kExitOk) {
        return status;
    }
    return OpenPort() ? kExitOk : kExitFailure;
}

void PrintOtherFamilyHint() {
    std::uint32_t type = 0;
    if (HvxGetSetting(0x01, 5, &type) != HVX_OK || type == 5170) {
        return;
    }
    PrintError("the module on this port is an HVX-" + std::to_string(type) +
               ": show, like the dialog, serves the HVX-5170 only; get, get64, set, monitor and "
               "upgrade serve this one too");
}

void PrintOpenFailure(const std::wstring& portText, const Hvx5170UtilAppCore& app) {
    const std::string reason = app.OpenFailureReason();
    if (app.m_openErrno == 0) {
        return;
    }
    if (reason != std::strerror(app.m_openErrno)) {
        // A transport's own reason (a network port's, say) as it gives it.
        PrintError(ShownPortName(PortNameToOpen(portText)) + ": " + reason);
        return;
    }
    PrintError(OpenFailureText(ComPortPath(PortNameToOpen(portText)), app.m_openErrno));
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

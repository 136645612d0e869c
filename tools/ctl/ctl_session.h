// One run of the tool: the application object, the port it talks through and
// the usage and failure messages every command shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial/hvx_app_core.h"

class PanelView;

// The serial link's shared state; the tool has no events to pump. The engine
// hands the object to the firmware callbacks, which show progress in m_view.
class CtlApp : public Hvx5170UtilAppCore {
public:
    // After Ctrl-C, SIGTERM or SIGHUP: the command ends here with the port
    // closed, or, during an upgrade, the upload stops at the second one.
    bool SendAllowed() override;

    PanelView* m_view = nullptr;
    bool m_upgradeAborted = false;
};

class Session {
public:
    explicit Session(std::optional<std::wstring> portOption);

    CtlApp& App() { return m_app; }

    // Picks the port text (--port, stored "ComPort", first discovered port);
    // false, with the reason on stderr, when there is none.
    bool ChoosePort();
    const std::wstring& PortText() const { return m_portText; }

    // Opens the chosen port as the port box does; on failure its status text
    // (and the system's reason) goes to stderr and the result is false.
    bool OpenPort();

private:
    CtlApp m_app;
    std::optional<std::wstring> m_portOption;
    std::wstring m_portText;
};

// "hvx5170ctl: <message>" and a pointer to --help on stderr; returns kExitUsage.
int UsageError(std::string_view message, std::string_view command = {});
// "hvx5170ctl: <message>" on stderr.
void PrintError(std::string_view message);

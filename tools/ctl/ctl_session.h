// One run of the tool: the application object, the port it talks through and
// the usage and failure messages every command shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session/hvx_app_core.h"

class PanelView;

// The serial link's shared state; the tool has no events to pump. The engine
// hands the object to the firmware callbacks, which show progress in m_view.
class CtlApp : public Hvx5170UtilAppCore {
public:
    // After Ctrl-C, SIGTERM or SIGHUP, as the command's InterruptRule says
    // (ctl_signals.h): by default the command ends here with the port closed.
    bool SendAllowed() override;

    PanelView* m_view = nullptr;
    bool m_upgradeAborted = false;
};

// A command that changes the module (set, store, upgrade) needs a port named
// on purpose, never the first one found.
enum class PortUse { kRead, kWrite };

class Session {
public:
    // portOption: --port, else HVX5170_PORT; none when neither names one.
    Session(std::optional<std::wstring> portOption, std::string command);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CtlApp& App() { return m_app; }

    // Picks the port text (--port or HVX5170_PORT, the stored "ComPort", for
    // reading the first port discovered); kExitOk, or the exit status with
    // the reason on stderr.
    int ChoosePort(PortUse use);
    const std::wstring& PortText() const { return m_portText; }

    // Opens the chosen port as the port box does; on failure its status text
    // and what to do go to stderr and the result is false.
    bool OpenPort();

    // ChoosePort, then OpenPort: kExitOk or the exit status.
    int Connect(PortUse use);

    // The command's exit status; a failure on a port nobody named (the first
    // one found) adds that no port was named and how to name one.
    int Finished(int status) const;

private:
    CtlApp m_app;
    std::optional<std::wstring> m_portOption;
    std::string m_command;
    std::wstring m_portText;
    bool m_portGuessed = false;   // neither named nor stored: the first port found
};

// After a connection check that found another module than a 5170: which
// one it is, and the commands that serve it. Nothing when none answers.
void PrintOtherFamilyHint();

// Why the port text did not open (the app's reason and errno) and what to do,
// on stderr.
void PrintOpenFailure(const std::wstring& portText, const Hvx5170UtilAppCore& app);

// "hvx5170ctl: <message>" and a pointer to --help on stderr; returns kExitUsage.
int UsageError(std::string_view message, std::string_view command = {});
// "hvx5170ctl: <message>" on stderr; a message of several lines keeps the
// prefix on its first.
void PrintError(std::string_view message);

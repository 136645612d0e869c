// The state that the dialog program and the command-line tool share with the
// serial link: port names, the open port, the module's operating mode and the
// firmware-file selection. Each program completes it with its message pump.
// The object itself is the context every transport function receives.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/hvx_handler.h"
#include "serial/line.h"
#include "serial/line_fault.h"
#include "serial/prompt_wakeups.h"

enum OperatingMode : std::int32_t {
    MODE_NOT_OPENED = -3,
    MODE_PORT_FAILED = -2,
    MODE_NO_DEVICE = -1,
    MODE_NORMAL = 0,
    MODE_FIRMWARE_UPGRADE = 1,
};

class Hvx5170UtilAppCore {
public:
    Hvx5170UtilAppCore();
    virtual ~Hvx5170UtilAppCore();          // closes a port still open
    Hvx5170UtilAppCore(const Hvx5170UtilAppCore&) = delete;
    Hvx5170UtilAppCore& operator=(const Hvx5170UtilAppCore&) = delete;

    // 0 opened and configured; -1 cannot be opened (m_openErrno says why; a
    // terminal that is some process's controlling terminal is refused too);
    // -2/-3 line settings not read/written; -4/-5 time-outs not read/written.
    // Registers ComPortSend/ComPortReceive/ComPortDelay/MessagePumpCallback.
    // A name such as "tcp://HOST:PORT" or "rfc2217://HOST:PORT" opens a
    // connection to a terminal server instead (serial/line.h).
    int OpenComPort(const std::wstring& name);
    // Closes m_line: a local line's output drained, its settings restored,
    // its exclusivity and lock given up.
    void CloseComPort();
    // Why the last opening failed, for people: m_openReason, else m_openErrno's text.
    std::string OpenFailureReason() const;
    // The open port's line has gone (an adapter unplugged, the far end of a
    // pseudo-terminal closed); false when no port is open.
    bool LineHungUp() const;
    // Appends the serial ports found under sysfsRoot to m_portNames.
    void EnumerateComPorts(const std::string& sysfsRoot = "/sys/class/tty");

    // Lets the front end's pending events run (the engine's yield hook).
    virtual void PumpPendingEvents() {}
    // Asked before each request goes out, the one point between two
    // exchanges; false makes the send fail with nothing sent (a program that
    // is being stopped). Every transport asks it.
    virtual bool SendAllowed() { return true; }

    OperatingMode m_operatingMode = MODE_NOT_OPENED;
    std::int32_t m_firmwareVersion = 0;
    std::int32_t m_hardwareRevision = 0;
    std::unique_ptr<std::istream> m_firmwareFile;
    std::string m_firmwarePath;
    bool m_firmwareSelected = false;
    std::wstring m_portName;
    std::vector<std::wstring> m_portNames;
    // Where the port box looks each time its list drops down; tests point
    // them at trees of their own.
    std::string m_sysfsRoot = "/sys";
    std::string m_serialByIdDir = "/dev/serial/by-id";
    // The open port, local or network; null while none is.
    std::unique_ptr<Line> m_line;
    int m_openErrno = 0;                    // errno of the failing open step
    std::string m_openReason;               // a fuller reason than m_openErrno, when there is one
    std::optional<PromptWakeups> m_promptWakeups;   // while a port is open
    // What went wrong on the network side, after a failed opening or during
    // exchanges on a network port (serial/line_fault.h); None on a local port
    // and while nothing has. Cleared by each opening.
    LineFault m_lineFault = LineFault::None;
    // A raw network opening waits a few round trips for the terminal
    // server's refusal, so that OpenComPort can report it. A caller that
    // reads m_lineFault after a failed first exchange as well learns of a
    // refusal there and may spare every opening that wait.
    bool m_awaitRefusalAtOpening = true;
    // Set once per network port when its exchanges are mostly far slower than
    // the line allows: which terminal-server option is probably missing
    // (serial/network/exchange_pace.h). A front end says it once and may clear it.
    std::string m_lineNotice;
};

// The engine's transport functions; context is the Hvx5170UtilAppCore.
HvxResult ComPortSend(void* context, std::uint32_t address, const std::uint8_t* bytes,
                      std::uint32_t length);
HvxResult ComPortReceive(void* context, std::uint32_t address, std::uint8_t* buffer,
                         std::uint32_t count, std::uint32_t* received, std::uint32_t timeoutMs);
int ComPortDelay(void* context, std::uint32_t milliseconds);
int MessagePumpCallback(void* context);

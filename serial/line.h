// A line to the module, whatever carries it: a tty of this machine
// (serial/local/local_line.h) or a connection to a terminal server
// (serial/network/network_line.h). The engine's transport functions talk to
// a Line and never ask which kind it is.
//
//     LineOpening opening = OpenLine(L"ttyUSB0");        // or L"rfc2217://host:2000"
//     if (opening.result != 0) say opening.reason / strerror(opening.error);
//     opening.line->Send(request, length);
//     opening.line->Receive(reply, count, &received, timeoutMs);
//     // out of scope: output drained, the line put back as found, closed
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "protocol/hvx_handler.h"
#include "serial/line_fault.h"

class Line {
public:
    explicit Line(int fd) : m_fd(fd) {}
    // Closes: a local line drains its output and is put back as it was found.
    virtual ~Line() = default;
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // What poll() waits on; the same for the line's whole life.
    int Descriptor() const { return m_fd; }

    // Sends a request: first the input that waits is dropped (a reply that
    // came after its deadline must not be taken for this one's), then all
    // length bytes go out, as SendOnLine (serial/line_io.h) says.
    virtual HvxResult Send(const std::uint8_t* bytes, std::uint32_t length) = 0;
    // Reads a reply as ReceiveFromLine (serial/line_io.h) says.
    virtual HvxResult Receive(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                              std::uint32_t timeoutMs) = 0;
    // Reads away the input that waits, for at most budgetMs (a line that
    // keeps talking is left talking); false when the line has gone.
    virtual bool DiscardWaitingInput(std::uint32_t budgetMs) = 0;
    // Waits until what was written has left this machine.
    virtual void DrainOutput() = 0;
    // The line has gone: an adapter unplugged, the far end of a pseudo-
    // terminal closed, the terminal server closed the connection.
    bool HungUp() const;

    // What went wrong on the way when the module is not to blame (the
    // terminal server refused, took the device, closed); None on a local line.
    virtual LineFault Fault() const { return LineFault::None; }
    // Once, when the line's exchanges are mostly far slower than the line
    // allows: what is probably wrong with the way (a terminal-server option).
    virtual std::string TakeNotice() { return {}; }

private:
    const int m_fd;
};

// The outcome of opening a line, for the caller to keep and to tell.
struct LineOpening {
    // 0 opened and configured; -1 cannot be opened; -2/-3 line settings not
    // read/written; -4/-5 time-outs not read/written (a local line only,
    // which then stays open).
    int result = -1;
    std::unique_ptr<Line> line;   // set while result is 0 or below -1
    int error = 0;                // errno of the failing step
    std::string reason;           // a fuller reason than error, when there is one
    LineFault fault = LineFault::None;
};

// Opens the port named: "tcp://HOST:PORT" or "rfc2217://HOST:PORT" through a
// terminal server, anything else a local tty ("ttyUSB0", "/dev/ttyS1").
// awaitRefusal: a tcp:// opening waits a few round trips for the terminal
// server's refusal, so that the opening can report it; without the wait a
// refusal shows at the first exchange (Fault()).
LineOpening OpenLine(const std::wstring& name, bool awaitRefusal = true);

// A line through a terminal server: a TCP connection to it, and what every
// URL scheme does alike (the server's own words heard and told apart from
// the module's bytes, its closing noted, the pace of the exchanges watched).
// What a scheme puts on the wire and how it sets the line up is its own,
// one file each: raw_scheme.cpp (tcp://), rfc2217_scheme.cpp (rfc2217://).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serial/line.h"
#include "serial/line_fault.h"
#include "serial/network/exchange_pace.h"
#include "serial/network/network_address.h"
#include "serial/network/network_connect.h"

class NetworkLine : public Line {
public:
    explicit NetworkLine(int fd) : Line(fd) {}
    ~NetworkLine() override;

    HvxResult Send(const std::uint8_t* bytes, std::uint32_t length) override;
    HvxResult Receive(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                      std::uint32_t timeoutMs) override;
    bool DiscardWaitingInput(std::uint32_t budgetMs) override;
    // The kernel sends what was written on its own; nothing to wait for here.
    void DrainOutput() override {}

    // What the line has seen go wrong on the network side: the server's own
    // notice when it gave one, else its closing or a reset; None so far.
    LineFault Fault() const override { return m_fault; }
    std::string TakeNotice() override { return m_pace.TakeNotice(); }
    // The server's last printable words (at most kHeardLimit characters).
    const std::string& Heard() const { return m_heard; }
    static constexpr std::size_t kHeardLimit = 120;

    // Reads what the socket holds, without waiting, and puts its data (the
    // scheme's own commands taken out) into buffer: the number of data bytes;
    // -1 with EAGAIN when none came; 0 when the server has closed the
    // connection; -1 with errno on a failure. Notes the fault.
    ssize_t Read(std::uint8_t* buffer, std::size_t count);
    // Writes what it can without waiting, as write() would; never raises SIGPIPE.
    ssize_t WriteRaw(const std::uint8_t* bytes, std::size_t length) const;
    // poll() reports input once count bytes wait on the socket (0 or 1: any),
    // so that a reply the server hands on in pieces wakes its reader once.
    // A scheme's bytes on the wire are never fewer than the data they carry,
    // and the server's closing is reported at once whatever the count.
    void WakeAt(std::size_t count);

    // Sets the line up once connected, before anything goes to the module:
    // false with *error and *reason when the server turned us away, refused
    // the line's settings, closed or said nothing before the deadline.
    virtual bool SetUp(SteadyTime deadline, int* error, std::string* reason) = 0;

protected:
    // The scheme's read: data bytes put in buffer, as Read returns them.
    virtual ssize_t ReadData(std::uint8_t* buffer, std::size_t count) = 0;
    // What goes on the wire for a request of these data bytes.
    virtual std::vector<std::uint8_t> Wire(const std::uint8_t* bytes, std::size_t length) const = 0;

    // Keeps the printable part of data and notes a server notice in it.
    void Hear(const std::uint8_t* data, std::size_t length);
    void Note(LineFault fault);
    // Reads what is waiting without waiting, for the last words of a server
    // that is closing the connection (and notes the closing).
    void ReadWhatIsLeft();
    // The reason for a refusal heard, else fallback, with the server's words.
    std::string Reason(const std::string& fallback) const;

private:
    std::string m_heard;
    LineFault m_fault = LineFault::None;
    ExchangePace m_pace;
    int m_wakeAt = 1;   // the socket's SO_RCVLOWAT
};

// The line of each scheme on a connected socket, which it then owns;
// awaitRefusal as OpenLine (serial/line.h) says.
std::unique_ptr<NetworkLine> RawSchemeLine(int fd, bool awaitRefusal);
std::unique_ptr<NetworkLine> Rfc2217SchemeLine(int fd);

// Parses name, connects and sets the line up, all within NetworkOpenBound()
// (network_connect.h); nothing is sent to the module. Every failure is -1,
// with the errno, the reason and, when the server said or did it, the fault.
LineOpening OpenNetworkLine(const std::wstring& name, bool awaitRefusal);

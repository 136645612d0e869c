// An open network port: the connected socket and, for rfc2217://, the Telnet
// state of the connection. The socket is the application's m_comHandle.
#pragma once

#include <sys/types.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/network/exchange_pace.h"
#include "serial/line_fault.h"
#include "serial/network/network_address.h"
#include "serial/network/network_connect.h"
#include "serial/network/telnet_codec.h"

class NetworkLine {
public:
    NetworkLine(NetworkScheme scheme, int fd) : m_scheme(scheme), m_fd(fd) {}

    int Fd() const { return m_fd; }

    // Reads what the socket holds, without waiting, and puts its data (Telnet
    // taken out) into buffer: the number of data bytes; -1 with EAGAIN when
    // none came (also when only Telnet commands did); 0 when the server has
    // closed the connection; -1 with errno on a failure. Notes the fault.
    ssize_t Read(std::uint8_t* buffer, std::size_t count);
    // Writes what it can without waiting, as write() would; never raises SIGPIPE.
    ssize_t WriteRaw(const std::uint8_t* bytes, std::size_t length) const;
    // The bytes that carry data on the wire: IAC doubled on rfc2217://.
    std::vector<std::uint8_t> Encode(const std::uint8_t* bytes, std::size_t length) const;
    // What goes before each request: on rfc2217:// the server is asked to
    // drop what it has received from the line and not yet passed on.
    std::vector<std::uint8_t> PurgeRequest() const;

    // What the line has seen go wrong on the network side: the server's own
    // notice when it gave one, else its closing or a reset; None so far.
    LineFault Fault() const { return m_fault; }
    // The server's last printable words (at most kHeardLimit characters).
    const std::string& Heard() const { return m_heard; }
    static constexpr std::size_t kHeardLimit = 120;
    // How long the exchanges take, for the hint that a server option is missing.
    ExchangePace& Pace() { return m_pace; }

    // tcp://: a server that turns a connection away (ser2net when another
    // client holds the device) says so and closes at once. Waits for that
    // for a few round trips, at most until deadline; false with *error and
    // *reason when it came.
    bool CheckNotTurnedAway(SteadyTime deadline, int* error, std::string* reason);

    // Reads what is waiting without waiting, for the last words of a server
    // that is closing the connection (and notes the closing).
    void ReadWhatIsLeft();

    // RFC 2217: agrees the COM port option and sets 256000 baud, 8 data bits,
    // no parity, one stop bit and no flow control, checking each answer.
    // False with *error and *reason when the server refuses, answers
    // otherwise, closes or says nothing before the deadline.
    bool Negotiate(SteadyTime deadline, int* error, std::string* reason);

private:
    // Read for rfc2217://: Telnet taken out and answered.
    ssize_t ReadTelnet(std::uint8_t* buffer, std::size_t count);
    // Keeps the printable part of data and notes a server notice in it.
    void Hear(const std::uint8_t* data, std::size_t length);
    void Note(LineFault fault);
    // The reason for a refusal heard, else fallback, with the server's words.
    std::string Reason(const std::string& fallback) const;

    // Appends to answers the refusal of what the server asked for that is no
    // part of our agreement; keeps what concerns the agreement.
    void Answer(const telnet::Event& event, std::vector<std::uint8_t>& answers);

    NetworkScheme m_scheme;
    int m_fd;
    telnet::Decoder m_decoder;
    std::vector<telnet::Event> m_answers;   // the server's sub-negotiations
    bool m_negotiating = false;
    bool m_comPortAgreed = false;
    bool m_comPortRefused = false;
    std::bitset<256> m_refusedDo;     // options the server asked us to do, refused
    std::bitset<256> m_refusedWill;   // options the server offered, refused
    std::string m_heard;
    LineFault m_fault = LineFault::None;
    ExchangePace m_pace;
};

// rfc2217://: Telnet with the COM port option (RFC 2217). The line's bytes
// travel with IAC doubled; the server is asked for the line's settings and,
// before each request, to drop what it has received and not yet passed on.
// Every other option is refused, once per change of the server's mind.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <iterator>

#include "protocol/false_warnings.h"
#include "serial/line_io.h"
#include "serial/local/line_speed.h"
#include "serial/network/network_line.h"
#include "serial/network/telnet_codec.h"

namespace {

using telnet::Event;
namespace t = telnet;

// RFC 2217 commands, client to server; the server answers with the same
// number plus 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kSetControl = 5;
constexpr std::uint8_t kPurgeData = 12;
constexpr std::uint8_t kServerAnswer = 100;

constexpr std::uint8_t kParityNone = 1;
constexpr std::uint8_t kOneStopBit = 1;
constexpr std::uint8_t kNoFlowControl = 1;
constexpr std::uint8_t kPurgeServerReceiveBuffer = 1;


// Options we ask for ourselves; every other one is refused.
bool WeAgreeTo(std::uint8_t option) {
    return option == t::kBinary || option == t::kSuppressGoAhead || option == t::kComPort;
}

bool Fail(int* error, std::string* reason, int code, std::string text) {
    *error = code;
    *reason = std::move(text);
    return false;
}

struct Setting {
    std::uint8_t command;
    std::vector<std::uint8_t> value;
    const char* name;
};

std::vector<std::uint8_t> BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A four-byte value as RFC 2217 sends it.
std::uint32_t FromBigEndian(const std::vector<std::uint8_t>& bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           bytes[3];
}

// Whether the server's answer to setting is what we asked for.
bool Accepted(const Setting& setting, const std::vector<std::uint8_t>& answer) {
    if (answer.size() != setting.value.size()) return false;
    if (setting.command != kSetBaudRate) return answer == setting.value;
    // As for a local port: the server reports the rate its divisor achieved.
    return IsModuleLineSpeed(FromBigEndian(answer));
}

std::string Shown(const Setting& setting, const std::vector<std::uint8_t>& answer) {
    if (setting.command == kSetBaudRate && answer.size() == 4) {
        return std::to_string(FromBigEndian(answer));
    }
    // An answer is a few bytes; a longer one is shown by its start.
    constexpr std::size_t kShownBytes = 8;
    std::string text;
    HVX_FALSE_RESTRICT_BEGIN   // a literal prepended to a temporary: see protocol/false_warnings.h
    for (std::size_t i = 0; i < answer.size() && i < kShownBytes; ++i) {
        text += (text.empty() ? "" : " ") + std::to_string(answer[i]);
    }
    HVX_FALSE_WARNING_END
    if (answer.size() > kShownBytes) text += " ... (" + std::to_string(answer.size()) + " bytes)";
    return text.empty() ? "nothing" : text;
}

class Rfc2217Line : public NetworkLine {
public:
    using NetworkLine::NetworkLine;

    // Agrees the COM port option and sets 256000 baud, 8 data bits, no
    // parity, one stop bit and no flow control, checking each answer.
    bool SetUp(SteadyTime deadline, int* error, std::string* reason) override;

protected:
    // Telnet taken out and answered.
    ssize_t ReadData(std::uint8_t* buffer, std::size_t count) override;
    // The purge request, then the data with IAC doubled.
    std::vector<std::uint8_t> Wire(const std::uint8_t* bytes, std::size_t length) const override;

private:
    // Appends to answers the refusal of what the server asked for that is no
    // part of our agreement; keeps what concerns the agreement.
    void Answer(const Event& event, std::vector<std::uint8_t>& answers);

    telnet::Decoder m_decoder;
    std::vector<telnet::Event> m_answers;   // the server's sub-negotiations
    bool m_negotiating = false;
    bool m_comPortAgreed = false;
    bool m_comPortRefused = false;
    std::bitset<256> m_refusedDo;     // options the server asked us to do, refused
    std::bitset<256> m_refusedWill;   // options the server offered, refused
};

ssize_t Rfc2217Line::ReadData(std::uint8_t* buffer, std::size_t count) {
    std::uint8_t wire[4096];
    const ssize_t n = recv(Descriptor(), wire, std::min(count, sizeof wire), MSG_DONTWAIT);
    if (n <= 0) return n;
    // Telnet never makes the data longer than the bytes that carried it.
    std::vector<Event> events;
    const std::size_t data = m_decoder.Feed(wire, static_cast<std::size_t>(n), buffer, events);
    std::vector<std::uint8_t> answers;
    for (const Event& event : events) Answer(event, answers);
    // One packet for all of them; a server that cannot take it now has sent
    // more than it will be answered for.
    if (!answers.empty()) WriteRaw(answers.data(), answers.size());
    Hear(buffer, data);
    if (data > 0) return static_cast<ssize_t>(data);
    errno = EAGAIN;
    return -1;
}

std::vector<std::uint8_t> Rfc2217Line::Wire(const std::uint8_t* bytes, std::size_t length) const {
    std::vector<std::uint8_t> out = t::SubNegotiation(t::kComPort, {kPurgeData, kPurgeServerReceiveBuffer});
    out.reserve(out.size() + length + 16);
    t::AppendEscaped(bytes, length, out);
    return out;
}

void Rfc2217Line::Answer(const Event& event, std::vector<std::uint8_t>& answers) {
    const auto refuse = [&](std::uint8_t verb, std::bitset<256>& told) {
        // Refused once until the server changes its mind (RFC 1143): a
        // server that repeats itself is not answered again, so no loop.
        if (told.test(event.option)) return;
        told.set(event.option);
        const auto reply = t::Command(verb, event.option);
        answers.insert(answers.end(), reply.begin(), reply.end());
    };
    if (event.option == t::kComPort && (event.verb == t::kDo || event.verb == t::kDont)) {
        m_comPortAgreed = event.verb == t::kDo;
        m_comPortRefused = event.verb == t::kDont;
    } else if (event.verb == t::kDo && !WeAgreeTo(event.option)) {
        refuse(t::kWont, m_refusedDo);
    } else if (event.verb == t::kWill && !WeAgreeTo(event.option)) {
        refuse(t::kDont, m_refusedWill);   // an echoing server among them
    } else if (event.verb == t::kDont) {
        m_refusedDo.reset(event.option);
    } else if (event.verb == t::kWont) {
        m_refusedWill.reset(event.option);
    } else if (event.verb == t::kSb && m_negotiating) {
        m_answers.push_back(event);   // notifications and purge answers once open are dropped
    }
}

bool Rfc2217Line::SetUp(SteadyTime deadline, int* error, std::string* reason) {
    const Setting settings[] = {
        {kSetBaudRate, BigEndian(kModuleLineSpeed), "baud rate"},
        {kSetDataSize, {8}, "data bits"},
        {kSetParity, {kParityNone}, "parity"},
        {kSetStopSize, {kOneStopBit}, "stop bits"},
        {kSetControl, {kNoFlowControl}, "flow control"},
    };
    constexpr std::size_t kCount = std::size(settings);
    bool answered[kCount] = {};

    std::vector<std::uint8_t> out;
    for (const std::uint8_t option : {t::kComPort, t::kBinary, t::kSuppressGoAhead}) {
        const auto will = t::Command(t::kWill, option);
        out.insert(out.end(), will.begin(), will.end());
    }
    for (const std::uint8_t option : {t::kBinary, t::kSuppressGoAhead}) {
        const auto doIt = t::Command(t::kDo, option);
        out.insert(out.end(), doIt.begin(), doIt.end());
    }
    bool settingsSent = false;
    m_negotiating = true;
    struct Done {
        bool& negotiating;
        ~Done() { negotiating = false; }
    } done{m_negotiating};
    for (;;) {
        if (!out.empty()) {
            const ssize_t n = WriteRaw(out.data(), out.size());
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                // A server that turned us away may have said why before it closed.
                const int writeError = errno;
                ReadWhatIsLeft();
                return Fail(error, reason, AnotherClientHasTheDevice(Fault()) ? EBUSY : writeError,
                            Reason("the server closed the connection during the RFC 2217 negotiation"));
            }
            if (n > 0) out.erase(out.begin(), out.begin() + n);
        }
        if (m_comPortRefused) {
            return Fail(error, reason, EPROTONOSUPPORT, "the server does not offer RFC 2217 line control");
        }
        if (m_comPortAgreed && !settingsSent) {
            for (const Setting& setting : settings) {
                std::vector<std::uint8_t> payload{setting.command};
                HVX_FALSE_VECTOR_INSERT_BEGIN   // a vector's insert: see protocol/false_warnings.h
                payload.insert(payload.end(), setting.value.begin(), setting.value.end());
                HVX_FALSE_WARNING_END
                const auto sub = t::SubNegotiation(t::kComPort, payload);
                out.insert(out.end(), sub.begin(), sub.end());
            }
            settingsSent = true;
            continue;
        }
        if (settingsSent && out.empty() && std::all_of(std::begin(answered), std::end(answered), [](bool a) { return a; })) {
            return true;
        }
        pollfd waiting{.fd = Descriptor(), .events = static_cast<short>(POLLIN | POLLRDHUP | (out.empty() ? 0 : POLLOUT)), .revents = 0};
        const int timeout = PollTimeout(deadline);
        if (timeout == 0 || poll(&waiting, 1, timeout) == 0) {
            return Fail(error, reason, ETIMEDOUT, "the server did not answer the RFC 2217 negotiation");
        }
        std::uint8_t data[256];
        const ssize_t n = Read(data, sizeof data);   // data before the line is set up is dropped
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
            // A server that turns the connection away says why in plain text
            // (ser2net: "Port's device already in use"), which Read has heard.
            const int readError = n == 0 ? ECONNRESET : errno;
            return Fail(error, reason, AnotherClientHasTheDevice(Fault()) ? EBUSY : readError,
                        Reason("the server closed the connection during the RFC 2217 negotiation"));
        }
        for (const Event& event : m_answers) {
            if (event.option != t::kComPort || event.payload.empty()) continue;
            const std::uint8_t code = event.payload.front();
            for (std::size_t i = 0; i < kCount; ++i) {
                if (code != settings[i].command + kServerAnswer) continue;
                const std::vector<std::uint8_t> answer(event.payload.begin() + 1, event.payload.end());
                if (!Accepted(settings[i], answer)) {
                    return Fail(error, reason, EINVAL,
                                std::string("the server refused the line settings: ") + settings[i].name + " " +
                                    Shown(settings[i], answer) + " instead of " +
                                    Shown(settings[i], settings[i].value));
                }
                answered[i] = true;
            }
        }
        m_answers.clear();
    }
}

}  // namespace

std::unique_ptr<NetworkLine> Rfc2217SchemeLine(int fd) { return std::make_unique<Rfc2217Line>(fd); }

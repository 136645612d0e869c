#include "tests/serial/terminal_server_peer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

#include "serial/network/telnet_codec.h"

namespace {
namespace t = telnet;

constexpr std::uint8_t kPurgeData = 12;

void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (fd >= 0 && sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

TerminalServerPeer::TerminalServerPeer(Answers answers, bool telnet) : m_answers(answers), m_telnet(telnet) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

TerminalServerPeer::~TerminalServerPeer() {
    m_stop = true;
    m_thread.join();
    if (m_client >= 0) close(m_client);
    close(m_listener);
}

void TerminalServerPeer::Serve() {
    t::Decoder decoder;
    while (!m_stop) {
        if (m_reset.exchange(false) && m_client >= 0) {
            const linger abort{.l_onoff = 1, .l_linger = 0};
            setsockopt(m_client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            close(m_client);
            m_client = -1;
        }
        const int client = m_client;
        pollfd waiting{.fd = client >= 0 ? client : m_listener, .events = POLLIN, .revents = 0};
        if (poll(&waiting, 1, 20) <= 0) continue;
        if (client < 0) {
            const int accepted = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (accepted < 0) continue;
            if (m_answers == Answers::DeviceInUse) {
                const char text[] = "Port's device already in use\r\n";
                (void)!write(accepted, text, sizeof text - 1);
            }
            if (m_answers == Answers::CloseAtOnce || m_answers == Answers::DeviceInUse) {
                close(accepted);
                continue;
            }
            decoder = t::Decoder();
            {
                std::lock_guard lock(m_mutex);
                m_client = accepted;
            }
            m_changed.notify_all();
            continue;
        }
        std::uint8_t wire[4096];
        const ssize_t n = recv(client, wire, sizeof wire, 0);
        if (n <= 0) {
            m_client = -1;
            close(client);
            continue;
        }
        if (m_answers == Answers::DeviceInUseLate) {
            const char text[] = "Port's device already in use\r\n";
            (void)!write(client, text, sizeof text - 1);
            m_client = -1;
            close(client);
            continue;
        }
        std::uint8_t data[sizeof wire];
        std::vector<t::Event> events;
        std::size_t count = static_cast<std::size_t>(n);
        if (m_telnet) count = decoder.Feed(wire, static_cast<std::size_t>(n), data, events);
        else std::copy_n(wire, n, data);
        // Taken in before it is answered: an answer may wait while a flood
        // fills the connection.
        {
            std::lock_guard lock(m_mutex);
            m_wire.insert(m_wire.end(), wire, wire + n);
            m_data.insert(m_data.end(), data, data + count);
            for (const t::Event& event : events) {
                const bool purge = event.verb == t::kSb && event.option == t::kComPort &&
                                   !event.payload.empty() && event.payload[0] == kPurgeData;
                if (purge) ++m_purges;
            }
        }
        m_changed.notify_all();
        if (m_answers != Answers::Silent) {
            for (const t::Event& event : events) {
                std::vector<std::uint8_t> command{event.verb, event.option};
                command.insert(command.end(), event.payload.begin(), event.payload.end());
                Handle(command);
            }
        }
    }
}

void TerminalServerPeer::Handle(const std::vector<std::uint8_t>& command) {
    const std::uint8_t verb = command[0];
    const std::uint8_t option = command[1];
    const int client = m_client;
    if (verb == t::kWill) {
        const bool agree = option != t::kComPort || m_answers != Answers::NoComPort;
        WriteAll(client, t::Command(agree ? t::kDo : t::kDont, option));
    } else if (verb == t::kDo) {
        WriteAll(client, t::Command(t::kWill, option));
    } else if (verb == t::kSb && option == t::kComPort && command.size() >= 3) {
        std::vector<std::uint8_t> answer(command.begin() + 2, command.end());
        if (answer[0] == 1 && m_answers == Answers::OtherBaudRate) answer = {1, 0, 0, 0x25, 0x80};
        answer[0] = static_cast<std::uint8_t>(answer[0] + 100);
        WriteAll(client, t::SubNegotiation(t::kComPort, answer));
    }
}

std::vector<std::uint8_t> TerminalServerPeer::Data(std::size_t count) {
    std::unique_lock lock(m_mutex);
    const bool came = m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_data.size() >= count; });
    EXPECT_TRUE(came) << "the client sent " << m_data.size() << " of " << count << " bytes";
    return m_data;
}

std::vector<std::uint8_t> TerminalServerPeer::Wire() {
    std::lock_guard lock(m_mutex);
    return m_wire;
}

int TerminalServerPeer::Purges() {
    std::lock_guard lock(m_mutex);
    return m_purges;
}

void TerminalServerPeer::Send(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> wire;
    if (m_telnet) t::AppendEscaped(data.data(), data.size(), wire);
    else wire = data;
    WriteAll(m_client, wire);
}

void TerminalServerPeer::SendRaw(const std::vector<std::uint8_t>& bytes) { WriteAll(m_client, bytes); }

void TerminalServerPeer::Hangup() {
    const int client = m_client;
    if (client >= 0) shutdown(client, SHUT_RDWR);
}

bool TerminalServerPeer::FloodUntilData(const std::vector<std::uint8_t>& pattern, std::chrono::seconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < 4096) chunk.insert(chunk.end(), pattern.begin(), pattern.end());
    {
        // A tcp:// client is connected before this side has taken the connection.
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, giveUp, [&] { return m_client >= 0; });
    }
    while (std::chrono::steady_clock::now() < giveUp) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_data.empty()) return true;
        }
        const int client = m_client;
        if (client < 0) return false;
        if (send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            if (errno != EAGAIN) return false;
            pollfd waiting{.fd = client, .events = POLLOUT, .revents = 0};
            poll(&waiting, 1, 10);
        }
    }
    return false;
}

void TerminalServerPeer::Reset() { m_reset = true; }

#include "tests/support/kicking_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

// Writes all of bytes to a socket or a tty, waiting for room; false when fd
// refuses them. A socket whose peer has gone raises no SIGPIPE.
bool WriteAll(int fd, const char* bytes, std::size_t length, bool socket) {
    while (length > 0) {
        const ssize_t written = socket ? send(fd, bytes, length, MSG_NOSIGNAL) : write(fd, bytes, length);
        if (written < 0 && errno == EAGAIN) {
            pollfd room{.fd = fd, .events = POLLOUT, .revents = 0};
            poll(&room, 1, 1000);
            continue;
        }
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// The device as a terminal server opens it: raw, for its bytes as they are.
int OpenRaw(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios settings{};
    if (tcgetattr(fd, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(fd, TCSANOW, &settings);
    }
    return fd;
}

}  // namespace

KickingServer::KickingServer(std::string device) : m_device(std::move(device)) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("the test's terminal server cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

KickingServer::~KickingServer() {
    m_stop = true;
    m_thread.join();
    Drop();
    close(m_listener);
}

std::string KickingServer::Url() const { return "tcp://127.0.0.1:" + std::to_string(m_port); }

int KickingServer::Clients() {
    std::lock_guard lock(m_mutex);
    return m_clients;
}

bool KickingServer::WaitForClients(int count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_clients >= count; });
}

void KickingServer::Kick() {
    std::unique_lock lock(m_mutex);
    m_kick = true;
    m_changed.wait(lock, [this] { return !m_kick; });
}

void KickingServer::Drop() {
    if (m_client >= 0) close(m_client);
    if (m_line >= 0) close(m_line);
    m_client = -1;
    m_line = -1;
}

void KickingServer::Serve() {
    while (!m_stop) {
        {
            std::lock_guard lock(m_mutex);
            if (m_kick) {
                static const char kNotice[] = "\r\nkicked off, new user is coming\r\n";
                if (m_client >= 0) WriteAll(m_client, kNotice, sizeof kNotice - 1, true);
                Drop();
                m_kick = false;
                m_changed.notify_all();
            }
        }
        pollfd fds[3] = {{m_listener, POLLIN, 0}, {m_client, POLLIN, 0}, {m_line, POLLIN, 0}};
        // The short time-out only lets a kick or the end be seen.
        if (poll(fds, 3, 20) <= 0) continue;
        if ((fds[0].revents & POLLIN) != 0) {
            const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client >= 0) {
                Drop();   // one client at a time: the newcomer has the device
                m_client = client;
                m_line = OpenRaw(m_device);
                std::lock_guard lock(m_mutex);
                ++m_clients;
                m_changed.notify_all();
            }
            continue;
        }
        char data[4096];
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t n = recv(m_client, data, sizeof data, 0);
            if (n <= 0 || !WriteAll(m_line, data, static_cast<std::size_t>(n), false)) Drop();
        }
        if (m_line >= 0 && (fds[2].revents & POLLIN) != 0) {
            const ssize_t n = read(m_line, data, sizeof data);
            if (n > 0 && !WriteAll(m_client, data, static_cast<std::size_t>(n), true)) Drop();
        }
    }
}

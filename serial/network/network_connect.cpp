#include "serial/network/network_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "serial/line_io.h"
#include "serial/port_path.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds g_openBound{3000};

// getaddrinfo has no time-out of its own (a resolver that does not answer
// holds it for many seconds): it runs on a thread of its own, and a look-up
// that outlives its deadline is left to finish there and free its result.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int result = EAI_AGAIN;
    int systemError = 0;   // errno, for EAI_SYSTEM
    addrinfo* addresses = nullptr;
};

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

AddressList Resolve(const NetworkAddress& address, SteadyTime deadline, int* result, int* systemError) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string port = std::to_string(address.port);

    // An address written as numbers asks no resolver and cannot hang: taken
    // here, without the thread (a port opened at every reading would start
    // one each time).
    hints.ai_flags = AI_NUMERICSERV | AI_NUMERICHOST;
    addrinfo* numeric = nullptr;
    if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &numeric) == 0) {
        *result = 0;
        return {numeric, &freeaddrinfo};
    }
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;

    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, hints, host = address.host, port] {
        addrinfo* found = nullptr;
        const int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
        const int systemError = errno;
        std::lock_guard lock(lookup->mutex);
        if (lookup->abandoned) {
            if (found != nullptr) freeaddrinfo(found);
            return;
        }
        lookup->result = result;
        lookup->systemError = systemError;
        lookup->addresses = found;
        lookup->finished = true;
        lookup->done.notify_one();
    }).detach();

    std::unique_lock lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        *result = EAI_AGAIN;
        return {nullptr, &freeaddrinfo};
    }
    *result = lookup->result;
    *systemError = lookup->systemError;
    return {lookup->result == 0 ? lookup->addresses : nullptr, &freeaddrinfo};
}

// One address: the connected socket, or -1 with *error.
int ConnectOne(const addrinfo& to, SteadyTime deadline, int* error) {
    const int fd = socket(to.ai_family, to.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, to.ai_protocol);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    if (connect(fd, to.ai_addr, to.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            *error = errno;
            close(fd);
            return -1;
        }
        pollfd waiting{.fd = fd, .events = POLLOUT, .revents = 0};
        int ready = 0;
        do {
            ready = poll(&waiting, 1, PollTimeout(deadline));
        } while (ready < 0 && errno == EINTR);
        int failure = ETIMEDOUT;
        socklen_t length = sizeof failure;
        if (ready > 0) getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length);
        if (ready <= 0 || failure != 0) {
            *error = failure;
            close(fd);
            return -1;
        }
    }
    // Requests are short and each waits for its reply: never hold one back.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

}  // namespace

std::chrono::milliseconds NetworkOpenBound() { return g_openBound; }
void SetNetworkOpenBound(std::chrono::milliseconds bound) { g_openBound = bound; }

int ConnectBefore(const NetworkAddress& address, SteadyTime deadline, int* error, std::string* reason) {
    int lookup = 0;
    int systemError = 0;
    const AddressList addresses = Resolve(address, deadline, &lookup, &systemError);
    if (!addresses) {
        if (lookup == EAI_SYSTEM) {
            *error = systemError;
            *reason = std::strerror(systemError);
        } else {
            *error = lookup == EAI_AGAIN ? ETIMEDOUT : ENOENT;
            *reason = std::string(gai_strerror(lookup)) + " (" + ShownPortName(std::wstring(address.host.begin(), address.host.end())) + ")";
        }
        return -1;
    }
    *error = ETIMEDOUT;
    for (const addrinfo* to = addresses.get(); to != nullptr; to = to->ai_next) {
        if (Clock::now() >= deadline) break;
        const int fd = ConnectOne(*to, deadline, error);
        if (fd >= 0) return fd;
    }
    *reason = std::strerror(*error);
    return -1;
}

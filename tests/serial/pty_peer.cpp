#include "tests/serial/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "tests/serial/wait_for.h"

Bytes BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

PtyPeer::PtyPeer() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    // The slave keeps its cooked defaults: making it raw is the port's job.
    // (Line settings asked of the master side would change the slave's.)
    m_slavePath = ptsname(m_master);
}

PtyPeer::~PtyPeer() { HangUp(); }

void PtyPeer::HangUp() {
    if (m_master >= 0) close(m_master);
    m_master = -1;
}

void PtyPeer::Write(const Bytes& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_master, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ADD_FAILURE() << "peer write failed";
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

Bytes PtyPeer::Read(std::size_t count) const {
    Bytes bytes(count);
    std::size_t done = 0;
    const auto giveUp = std::chrono::steady_clock::now() + kPeerPatience;
    while (done < count && std::chrono::steady_clock::now() < giveUp) {
        pollfd waiting{.fd = m_master, .events = POLLIN, .revents = 0};
        if (poll(&waiting, 1, 100) <= 0) continue;
        const ssize_t n = read(m_master, bytes.data() + done, count - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(done, count) << "peer read fewer bytes than expected";
    bytes.resize(done);
    return bytes;
}

int PendingInput(int fd) {
    int pending = 0;
    return ioctl(fd, FIONREAD, &pending) == 0 ? pending : -1;
}

void WaitForPendingInput(int fd, int count) {
    WaitFor([&] { return PendingInput(fd) >= count; }, "bytes to reach the port");
}

void WaitUntilInputTaken(int fd) {
    WaitFor([&] { return PendingInput(fd) == 0; }, "the port to take its input");
}

// The master side reads the slave's settings.
void WaitForWakeAt(int master, int count) {
    WaitFor(
        [&] {
            termios settings{};
            return tcgetattr(master, &settings) == 0 && settings.c_cc[VMIN] == count;
        },
        "the port to wait for its characters");
}

bool CanLockFromOutside(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return locked;
}

bool IsExclusive(const std::string& path) {
    // A user other than root is refused while the flag is set; root gets in and reads it.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EBUSY;
    int exclusive = 0;
    ioctl(fd, TIOCGEXCL, &exclusive);
    close(fd);
    return exclusive != 0;
}

int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

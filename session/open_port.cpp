// Opening, configuring and closing the port.
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "serial/local/controlling_terminal.h"
#include "session/hvx_app_core.h"
#include "serial/line_io.h"
#include "serial/local/line_speed.h"
#include "serial/network/network_address.h"
#include "serial/network/network_line.h"
#include "session/network_transport.h"
#include "serial/local/port_calls.h"
#include "serial/port_path.h"
#include "serial/local/port_release.h"

namespace {

// 0 when the driver reports a speed close enough to ours, else the errno to keep.
int CheckLineSpeed(const SerialPortCalls& calls, int fd) {
    std::uint32_t actual = 0;
    if (calls.getLineSpeed(fd, &actual) != 0) return errno;
    return IsModuleLineSpeed(actual) ? 0 : EINVAL;
}

// USB adapters hold short replies back for their latency timer; ask the driver
// not to. Drivers without the setting refuse, which changes nothing.
void AskForLowLatency(const SerialPortCalls& calls, int fd) {
    struct serial_struct info {};
    if (calls.ioctl(fd, TIOCGSERIAL, &info) != 0) return;
    info.flags |= ASYNC_LOW_LATENCY;
    calls.ioctl(fd, TIOCSSERIAL, &info);
}

// Raw 8N1: in a cooked line ETX would be the interrupt character and XON/XOFF
// would be eaten. No CTS flow control: a cable without CTS would hold output.
void MakeRaw8N1(struct termios& settings) {
    cfmakeraw(&settings);
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
}

// Opens path for reading and writing, for our use alone; -1 with errno when
// any step fails, with nothing left open. The lock keeps out every program
// that locks, root included; the tty's exclusive flag keeps out the others,
// but only on real lines: on a pseudo-terminal it would outlive a program
// killed outright (see port_release.h).
int OpenExclusive(const SerialPortCalls& calls, const std::string& path, dev_t device) {
    const int fd = calls.open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    int error = 0;
    struct stat status {};
    if (calls.fstat(fd, &status) != 0) {
        error = errno;
    } else if (!S_ISCHR(status.st_mode) || status.st_rdev != device) {
        error = ENOTTY;   // the path was replaced after it was checked
    } else if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0 ||
               (!IsPseudoTerminalSlave(device) && calls.ioctl(fd, TIOCEXCL, nullptr) != 0)) {
        error = errno;
    }
    if (error == 0) return fd;
    close(fd);   // also gives up the lock
    errno = error;
    return -1;
}

}  // namespace

Hvx5170UtilAppCore::Hvx5170UtilAppCore() = default;
Hvx5170UtilAppCore::~Hvx5170UtilAppCore() { CloseComPort(); }

void Hvx5170UtilAppCore::CloseComPort() {
    if (m_comHandle < 0) return;
    m_promptWakeups.reset();
    m_replyWakeup.Detach();
    if (m_networkLine) {
        close(m_comHandle);
        m_networkLine.reset();
        m_comHandle = -1;
        return;
    }
    // The line settings go back as they were found. The exclusive flag
    // belongs to the tty and would outlive our descriptor while the other side
    // keeps it open, so our own reopening would fail.
    ReleasePort(m_comHandle);
    m_comHandle = -1;
}

std::string Hvx5170UtilAppCore::OpenFailureReason() const {
    return m_openReason.empty() ? std::strerror(m_openErrno) : m_openReason;
}

bool Hvx5170UtilAppCore::LineHungUp() const {
    return m_comHandle >= 0 && LineGoneNow(m_comHandle);
}

int Hvx5170UtilAppCore::OpenComPort(const std::wstring& name) {
    CloseComPort();
    m_openErrno = 0;
    m_openReason.clear();
    m_lineFault = LineFault::None;
    if (IsNetworkPortName(name)) {
        const int result = OpenNetworkPort(*this, name);
        if (m_comHandle >= 0) m_promptWakeups.emplace();
        return result;
    }
    const SerialPortCalls& calls = ActiveSerialPortCalls();
    auto failed = [this](int result, int error) {
        m_openErrno = error;
        return result;
    };

    const std::string path = ComPortPath(name);
    dev_t device{};
    int error = 0;
    if (!IsSerialLine(path, &device, &error)) return failed(-1, error);
    // A terminal someone works in (a shell, a login on a serial console) is
    // no module: raw mode and our requests would wreck that session.
    if (const auto user = FindControllingProcess(device)) {
        m_openReason = "the line is the controlling terminal of process " +
                       std::to_string(user->pid) + " (" + user->command + ")";
        return failed(-1, EBUSY);
    }
    const int fd = OpenExclusive(calls, path, device);
    if (fd < 0) return failed(-1, errno);
    m_comHandle = fd;
    m_promptWakeups.emplace();
    SavedLineSettings found{};
    RememberOpenPort(fd, SaveLineSettings(fd, &found) == 0 ? &found : nullptr);
    AskForLowLatency(calls, fd);

    struct termios settings {};
    if (calls.tcgetattr(fd, &settings) != 0) return failed(-2, errno);
    MakeRaw8N1(settings);
    if (calls.tcsetattr(fd, TCSADRAIN, &settings) != 0) return failed(-3, errno);
    if (calls.setLineSpeed(fd, kModuleLineSpeed) != 0) return failed(-3, errno);
    if (const int speedError = CheckLineSpeed(calls, fd)) return failed(-3, speedError);
    // The driver drives RTS from its input buffer where it can; lines without
    // modem control lines (pseudo-terminals) have none to assert.
    int rts = TIOCM_RTS;
    if (calls.ioctl(fd, TIOCMBIS, &rts) != 0 && errno != ENOTTY) return failed(-3, errno);

    // Reads return at once with what is there; ComPortReceive waits in poll().
    if (calls.tcgetattr(fd, &settings) != 0) return failed(-4, errno);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (calls.tcsetattr(fd, TCSADRAIN, &settings) != 0) return failed(-5, errno);
    if (const int speedError = CheckLineSpeed(calls, fd)) return failed(-5, speedError);
    m_replyWakeup.Attach(fd, device);

    HvxRegisterTransport(HvxTransport{
        .transmit = ComPortSend,
        .receive = ComPortReceive,
        .delay = ComPortDelay,
        .yieldHook = MessagePumpCallback,
        .context = this,
    });
    return 0;
}

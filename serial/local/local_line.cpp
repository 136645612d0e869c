#include "serial/local/local_line.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "serial/line_io.h"
#include "serial/local/controlling_terminal.h"
#include "serial/local/line_speed.h"
#include "serial/local/port_calls.h"
#include "serial/local/port_release.h"
#include "serial/port_path.h"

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

// The line's own data as read() gives it; poll() woken once per reply.
ssize_t ReadLocal(void* line, std::uint8_t* buffer, std::size_t count) {
    return ::read(static_cast<LocalLine*>(line)->Descriptor(), buffer, count);
}

ssize_t WriteLocal(void* line, const std::uint8_t* bytes, std::size_t length) {
    return ::write(static_cast<LocalLine*>(line)->Descriptor(), bytes, length);
}

}  // namespace

LocalLine::LocalLine(int fd, dev_t device) : Line(fd), m_device(device) {}

// The line settings go back as they were found. The exclusive flag belongs
// to the tty and would outlive our descriptor while the other side keeps it
// open, so our own reopening would fail.
LocalLine::~LocalLine() { ReleasePort(Descriptor()); }

void LocalLine::WakeOncePerReply() { m_replyWakeup.Attach(Descriptor(), m_device); }

HvxResult LocalLine::Send(const std::uint8_t* bytes, std::uint32_t length) {
    tcflush(Descriptor(), TCIFLUSH);
    return SendOnLine(PlainLine(Descriptor()), bytes, length);
}

HvxResult LocalLine::Receive(std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                             std::uint32_t timeoutMs) {
    const LineAccess access{.fd = Descriptor(),
                            .context = this,
                            .read = ReadLocal,
                            .write = WriteLocal,
                            .wakeAt = [](void* line, std::size_t wanted) {
                                static_cast<LocalLine*>(line)->m_replyWakeup.WakeAt(wanted);
                            }};
    return ReceiveFromLine(access, buffer, count, received, timeoutMs);
}

// The tty drops what waits in one call, however much the module sends.
bool LocalLine::DiscardWaitingInput(std::uint32_t /*budgetMs*/) {
    tcflush(Descriptor(), TCIFLUSH);
    return !HungUp();
}

void LocalLine::DrainOutput() { ::DrainOutput(Descriptor()); }

LineOpening OpenLocalLine(const std::wstring& name) {
    const SerialPortCalls& calls = ActiveSerialPortCalls();
    LineOpening opening;
    auto failed = [&opening](int result, int error) {
        opening.result = result;
        opening.error = error;
        return std::move(opening);
    };

    const std::string path = ComPortPath(name);
    dev_t device{};
    int error = 0;
    if (!IsSerialLine(path, &device, &error)) return failed(-1, error);
    // A terminal someone works in (a shell, a login on a serial console) is
    // no module: raw mode and our requests would wreck that session.
    if (const auto user = FindControllingProcess(device)) {
        opening.reason = "the line is the controlling terminal of process " + std::to_string(user->pid) + " (" +
                         user->command + ")";
        return failed(-1, EBUSY);
    }
    const int fd = OpenExclusive(calls, path, device);
    if (fd < 0) return failed(-1, errno);
    SavedLineSettings found{};
    RememberOpenPort(fd, SaveLineSettings(fd, &found) == 0 ? &found : nullptr);
    auto line = std::make_unique<LocalLine>(fd, device);
    LocalLine& local = *line;
    opening.line = std::move(line);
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

    // Reads return at once with what is there; Receive waits in poll().
    if (calls.tcgetattr(fd, &settings) != 0) return failed(-4, errno);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (calls.tcsetattr(fd, TCSADRAIN, &settings) != 0) return failed(-5, errno);
    if (const int speedError = CheckLineSpeed(calls, fd)) return failed(-5, speedError);
    local.WakeOncePerReply();
    opening.result = 0;
    return opening;
}

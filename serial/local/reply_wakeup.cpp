#include "serial/local/reply_wakeup.h"

// The kernel's own termios, set in one system call: the C library's
// tcsetattr() reads the settings back around its write, three calls where
// one does.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>

namespace {

bool IsUsbAdapter(dev_t device) { return major(device) == 188 || major(device) == 166; }

termios2 Unpacked(const SavedLineSettings& saved) {
    termios2 settings{};
    std::memcpy(&settings, saved.bytes, sizeof settings);
    return settings;
}

}  // namespace

static_assert(sizeof(termios2) <= sizeof(SavedLineSettings::bytes));

void ReplyWakeup::Attach(int fd, dev_t device) {
    m_fd = -1;
    m_wakeAt = 0;
    termios2 settings{};
    if (IsUsbAdapter(device) || ioctl(fd, TCGETS2, &settings) != 0) return;
    if (settings.c_cc[VMIN] != 0 || settings.c_cc[VTIME] != 0) return;
    std::memcpy(m_settings.bytes, &settings, sizeof settings);
    m_fd = fd;
}

void ReplyWakeup::Detach() { m_fd = -1; }

void ReplyWakeup::WakeAt(std::size_t count) {
    const std::size_t wakeAt = std::min<std::size_t>(count <= 1 ? 0 : count, 255);
    if (m_fd < 0 || wakeAt == m_wakeAt) return;
    termios2 settings = Unpacked(m_settings);
    settings.c_cc[VMIN] = static_cast<cc_t>(wakeAt);
    // At once, without waiting for the request to leave the line: VMIN only
    // concerns reading, and a UART driver's wait for its transmitter polls
    // in whole clock ticks. A refusal leaves the tty as it was: one wake-up
    // per character.
    if (ioctl(m_fd, TCSETS2, &settings) == 0) m_wakeAt = wakeAt;
}

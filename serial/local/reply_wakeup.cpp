#include "serial/local/reply_wakeup.h"

#include <sys/sysmacros.h>

#include <algorithm>

namespace {

bool IsUsbAdapter(dev_t device) { return major(device) == 188 || major(device) == 166; }

}  // namespace

void ReplyWakeup::Attach(int fd, dev_t device) {
    m_fd = -1;
    m_wakeAt = 0;
    if (IsUsbAdapter(device) || tcgetattr(fd, &m_settings) != 0) return;
    if (m_settings.c_cc[VMIN] != 0 || m_settings.c_cc[VTIME] != 0) return;
    m_fd = fd;
}

void ReplyWakeup::Detach() { m_fd = -1; }

void ReplyWakeup::WakeAt(std::size_t count) {
    const std::size_t wakeAt = std::min<std::size_t>(count <= 1 ? 0 : count, 255);
    if (m_fd < 0 || wakeAt == m_wakeAt) return;
    m_settings.c_cc[VMIN] = static_cast<cc_t>(wakeAt);
    // A refusal leaves the tty as it was: one wake-up per character. Like
    // every change of the line's settings it waits for the request to leave
    // the line first, which costs nothing: no reply comes before that.
    if (tcsetattr(m_fd, TCSADRAIN, &m_settings) == 0) m_wakeAt = wakeAt;
}

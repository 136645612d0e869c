#include "serial/local/port_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include "serial/local/line_speed.h"

namespace {

const SerialPortCalls kSystemCalls = {
    .open = [](const char* path, int flags) { return ::open(path, flags); },
    .fstat = [](int fd, struct stat* status) { return ::fstat(fd, status); },
    .flock = [](int fd, int operation) { return ::flock(fd, operation); },
    .ioctl = [](int fd, unsigned long request, void* argument) {
        return ::ioctl(fd, request, argument);
    },
    .tcgetattr = [](int fd, struct termios* settings) { return ::tcgetattr(fd, settings); },
    .tcsetattr = [](int fd, int action, const struct termios* settings) {
        return ::tcsetattr(fd, action, settings);
    },
    .setLineSpeed = SetLineSpeed,
    .getLineSpeed = GetLineSpeed,
};

SerialPortCalls activeCalls = kSystemCalls;

}  // namespace

const SerialPortCalls& SystemSerialPortCalls() { return kSystemCalls; }
const SerialPortCalls& ActiveSerialPortCalls() { return activeCalls; }
void SetSerialPortCalls(const SerialPortCalls& calls) { activeCalls = calls; }

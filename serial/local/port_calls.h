// The platform calls that opening a port makes, gathered so that tests can
// replace them one at a time and make each step of the opening fail.
#pragma once

#include <sys/stat.h>
#include <termios.h>

#include <cstdint>

struct SerialPortCalls {
    int (*open)(const char* path, int flags);
    int (*fstat)(int fd, struct stat* status);
    int (*flock)(int fd, int operation);
    // TIOCEXCL, TIOCMBIS, TIOCGSERIAL, TIOCSSERIAL
    int (*ioctl)(int fd, unsigned long request, void* argument);
    int (*tcgetattr)(int fd, struct termios* settings);
    int (*tcsetattr)(int fd, int action, const struct termios* settings);
    int (*setLineSpeed)(int fd, std::uint32_t baud);
    int (*getLineSpeed)(int fd, std::uint32_t* baud);
};

// The calls of the running system.
const SerialPortCalls& SystemSerialPortCalls();
// The calls OpenComPort makes now.
const SerialPortCalls& ActiveSerialPortCalls();
// Replaces them (tests); SetSerialPortCalls(SystemSerialPortCalls()) restores.
void SetSerialPortCalls(const SerialPortCalls& calls);

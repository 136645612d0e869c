#include "serial/local/line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int SetLineSpeed(int fd, std::uint32_t baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
    settings.c_cflag &= ~CBAUD;
    settings.c_cflag |= BOTHER;
    settings.c_cflag &= ~(CBAUD << IBSHIFT);   // and the input speed explicitly too
    settings.c_cflag |= BOTHER << IBSHIFT;
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    return ioctl(fd, TCSETSW2, &settings) == 0 ? 0 : -1;
}

int GetLineSpeed(int fd, std::uint32_t* baud) {
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return -1;
    *baud = settings.c_ospeed;
    return 0;
}

static_assert(sizeof(struct termios2) <= sizeof(SavedLineSettings::bytes));

int SaveLineSettings(int fd, SavedLineSettings* saved) {
    return ioctl(fd, TCGETS2, saved->bytes) == 0 ? 0 : -1;
}

int RestoreLineSettings(int fd, const SavedLineSettings& saved) {
    return ioctl(fd, TCSETSW2, saved.bytes) == 0 ? 0 : -1;
}

int DrainOutput(int fd) { return ioctl(fd, TCSBRK, 1) == 0 ? 0 : -1; }

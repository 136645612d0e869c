/*
 * Asks the kernel for a descriptor's terminal settings through termios2, whose speed fields hold
 * plain numbers, and turns its control flags into yes-or-no answers.
 */
#include "tests/serial/kernel_line_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ReadKernelLineSettings(int fd, KernelLineSettings* out) {
    struct termios2 settings {};
    // On failure the caller's structure is left untouched.
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    out->inputSpeed = settings.c_ispeed;
    out->outputSpeed = settings.c_ospeed;
    // CSIZE masks a multi-bit field, so it is compared with CS8 rather than tested for non-zero.
    out->eightDataBits = (settings.c_cflag & CSIZE) == CS8;
    out->parity = (settings.c_cflag & PARENB) != 0;
    out->twoStopBits = (settings.c_cflag & CSTOPB) != 0;
    out->ctsFlowControl = (settings.c_cflag & CRTSCTS) != 0;
    out->ignoresModemLines = (settings.c_cflag & CLOCAL) != 0;
    out->receiverOn = (settings.c_cflag & CREAD) != 0;
    return true;
}

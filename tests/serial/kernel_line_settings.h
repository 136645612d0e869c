// The line settings as the kernel holds them, read with termios2 so that the
// real speed is seen rather than a speed code.
#pragma once

#include <cstdint>

struct KernelLineSettings {
    std::uint32_t inputSpeed = 0;
    std::uint32_t outputSpeed = 0;
    bool eightDataBits = false;
    bool parity = true;
    bool twoStopBits = true;
    bool ctsFlowControl = true;
    bool ignoresModemLines = false;   // CLOCAL
    bool receiverOn = false;          // CREAD
};

bool ReadKernelLineSettings(int fd, KernelLineSettings* out);

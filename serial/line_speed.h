// Arbitrary line speeds through termios2 (BOTHER). Kept apart from <termios.h>,
// whose definitions clash with the kernel's own header.
#pragma once

#include <cstdint>

// Sets input and output speed to baud; -1 with errno on failure.
int SetLineSpeed(int fd, std::uint32_t baud);
// The output speed the driver reports; -1 with errno on failure.
int GetLineSpeed(int fd, std::uint32_t* baud);

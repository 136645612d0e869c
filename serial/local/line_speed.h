// Arbitrary line speeds through termios2 (BOTHER). Kept apart from <termios.h>,
// whose definitions clash with the kernel's own header.
#pragma once

#include <cstdint>

// Every change of line settings here first waits until what was written has
// left the line (TCSETSW2): a new speed would garble the bytes still on their
// way, and a module may miss the last frame of a program that closes at once.
// Our lines have no flow control, so the wait ends once the bytes are out.

// The module's line: 256000 baud. Drivers and terminal servers report the rate
// their divisor achieved, which may miss by a little: within 3 % is the same.
inline constexpr std::uint32_t kModuleLineSpeed = 256000;
constexpr bool IsModuleLineSpeed(std::uint32_t baud) {
    const std::uint32_t distance = baud > kModuleLineSpeed ? baud - kModuleLineSpeed : kModuleLineSpeed - baud;
    return distance <= kModuleLineSpeed * 3 / 100;
}

// Sets input and output speed to baud; -1 with errno on failure.
int SetLineSpeed(int fd, std::uint32_t baud);
// The output speed the driver reports; -1 with errno on failure.
int GetLineSpeed(int fd, std::uint32_t* baud);

// A line's whole settings, speeds included, as the kernel keeps them; opaque
// here so that this header stays free of either termios header.
struct SavedLineSettings {
    alignas(8) unsigned char bytes[64];
};
// -1 with errno on failure. Restoring makes one system call and is safe in a
// signal handler.
int SaveLineSettings(int fd, SavedLineSettings* saved);
int RestoreLineSettings(int fd, const SavedLineSettings& saved);
// Waits until what was written has left the line (tcdrain, one system call,
// safe in a signal handler); -1 with errno on failure.
int DrainOutput(int fd);

// Arbitrary line speeds through termios2 (BOTHER). Kept apart from <termios.h>,
// whose definitions clash with the kernel's own header.
#pragma once

#include <cstdint>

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

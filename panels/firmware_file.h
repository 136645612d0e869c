// Opening the chosen firmware file for an upload. Only a regular file is
// firmware: a FIFO would block the opening (and the front end with it) until
// someone writes to it, and a directory, a device or a socket is no file.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

struct FirmwareFile {
    std::unique_ptr<std::istream> stream;   // null when the file cannot be used
    std::uint64_t size = 0;
    std::string reason;                     // why not, for people
};

// Opens path without blocking and checks what was opened, not the name: a
// file replaced after it was chosen is judged as it is now.
FirmwareFile OpenFirmwareFile(const std::string& path);

// The SHA-256 of a firmware file, printed before an upgrade so that the
// engineer's record says exactly which image went to the module.
//
// Nettle computes it, opened on the first call rather than linked: loading
// and binding a library at start-up costs every run of the tool, and only
// upgrade hashes a file. The library is named by the soname the build found,
// so the one the package depends on is the one opened.
#pragma once

#include <istream>
#include <string>

struct FirmwareDigest {
    std::string hex;       // 64 lowercase hex digits; empty when it could not be made
    std::string problem;   // why not, for the engineer (the library's own message)
};

// Reads the stream to its end and puts it back at its start.
FirmwareDigest Sha256OfFirmware(std::istream& in);

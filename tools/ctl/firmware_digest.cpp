#include "tools/ctl/firmware_digest.h"

#include <dlfcn.h>
#include <nettle/sha2.h>

#include <cstdint>
#include <vector>

namespace {

// Nettle's own names for the functions its header maps sha256_init and the
// others to, and their types from that header.
struct NettleSha256 {
    decltype(&nettle_sha256_init) init = nullptr;
    decltype(&nettle_sha256_update) update = nullptr;
    decltype(&nettle_sha256_digest) digest = nullptr;
    std::string problem;
};

// Opened once and kept: the process ends soon after anyway.
const NettleSha256& Nettle() {
    static const NettleSha256 nettle = [] {
        NettleSha256 found;
        void* library = dlopen(HVX_NETTLE_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            const char* why = dlerror();
            found.problem = why != nullptr ? why : "cannot open " HVX_NETTLE_SONAME;
            return found;
        }
        found.init = reinterpret_cast<decltype(found.init)>(dlsym(library, "nettle_sha256_init"));
        found.update = reinterpret_cast<decltype(found.update)>(dlsym(library, "nettle_sha256_update"));
        found.digest = reinterpret_cast<decltype(found.digest)>(dlsym(library, "nettle_sha256_digest"));
        if (found.init == nullptr || found.update == nullptr || found.digest == nullptr) {
            found.problem = std::string(HVX_NETTLE_SONAME) + " has no SHA-256";
        }
        return found;
    }();
    return nettle;
}

}  // namespace

FirmwareDigest Sha256OfFirmware(std::istream& in) {
    const NettleSha256& nettle = Nettle();
    if (!nettle.problem.empty()) return {.hex = {}, .problem = nettle.problem};
    sha256_ctx hash;
    nettle.init(&hash);
    std::vector<char> chunk(64 * 1024);
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        nettle.update(&hash, static_cast<std::size_t>(in.gcount()), reinterpret_cast<const std::uint8_t*>(chunk.data()));
    }
    in.clear();
    in.seekg(0, std::ios::beg);
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    nettle.digest(&hash, sizeof digest, digest);
    static constexpr char kHex[] = "0123456789abcdef";
    FirmwareDigest result;
    for (const std::uint8_t byte : digest) {
        result.hex += kHex[byte >> 4];
        result.hex += kHex[byte & 0x0F];
    }
    return result;
}

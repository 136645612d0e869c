// Firmware uploads of the three kinds: parts arrive by sub-index, are decoded
// and assembled; the module checks the sequence when told to program or verify.
#include <fstream>

#include "tools/sim/sim_state.h"

namespace {

// Decoded size of a full part. A part may be shorter, but then no other may follow it, and the
// part size announced in category 0x80 has to equal this value.
constexpr std::size_t kPartSize = 1024;

// 5130 modules before firmware 14 take hex digits, every other one 7-bit packing.
bool TakesHexParts(const HvxSimOptions& options) {
    return options.moduleType == 5130 && options.firmwareVersion < 14;
}

// Keeps the first fault, because later ones are often mere consequences: one missed part puts the
// parts after it out of turn too.
void NoteFault(HvxSimUpload& upload, std::string text) {
    if (upload.fault.empty()) upload.fault = std::move(text);
}

// Runs for a faulty sequence as well, in which case the file holds the parts accepted so far. Each
// call replaces the whole file.
void WriteImage(const HvxSimModel::State& state) {
    if (state.options.imageOut.empty()) return;
    std::ofstream out(state.options.imageOut, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(state.upload.image.data()),
              static_cast<std::streamsize>(state.upload.image.size()));
}

// An upload with no accepted part counts as incomplete even if no fault was noted.
bool SequenceComplete(const HvxSimUpload& upload) {
    return upload.fault.empty() && !upload.image.empty();
}

}  // namespace

// The two characters "4A" become the byte 0x4A. Empty input gives an empty vector rather than
// nullopt; HvxSimUploadBlock rejects that case itself.
std::optional<std::vector<std::uint8_t>> HvxSimUnhex(const std::uint8_t* data, std::size_t length) {
    if (length % 2 != 0) return std::nullopt;
    auto digit = [](std::uint8_t c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(length / 2);
    for (std::size_t i = 0; i < length; i += 2) {
        const int high = digit(data[i]);
        const int low = digit(data[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return out;
}

// For example, 0xC1 0x81 carry 0x41 and a 1 for bit 7, which is the single byte 0xC1. A full part
// of 1024 bytes packs into 146 groups of 8 and a last group of 3, 1171 bytes in all.
std::optional<std::vector<std::uint8_t>> HvxSimUnpack7(const std::uint8_t* data, std::size_t length) {
    // Every 8 packed bytes carry 7 bytes, 7 bits each, least significant first;
    // a last group of r + 1 bytes carries r bytes.
    if (length % 8 == 1) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(length * 7 / 8);
    for (std::size_t start = 0; start < length; start += 8) {
        const std::size_t group = std::min<std::size_t>(8, length - start);
        std::uint64_t bits = 0;
        for (std::size_t j = 0; j < group; ++j) {
            const std::uint8_t byte = data[start + j];
            // Packed bytes have the top bit set, so a byte without it cannot belong to the
            // encoding.
            if ((byte & 0x80) == 0) return std::nullopt;
            bits |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * j);
        }
        const std::size_t carried = group - 1;
        for (std::size_t i = 0; i < carried; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        // Bits beyond the carried bytes are padding and must be zero.
        if (carried < 7 && (bits >> (8 * carried)) != 0) return std::nullopt;
    }
    return out;
}

bool HvxSimErasing(const HvxSimModel::State& state, std::uint64_t nowMs) {
    return nowMs < state.upload.eraseUntilMs;
}

// Accepts the request even when the part is bad. The fault is kept in the upload and shows later,
// when the host asks for programming or verification, so a host that ignores the sequence still
// gets a failure at the end.
bool HvxSimUploadBlock(HvxSimModel::State& state, HvxSimKey key, std::uint32_t part,
                       const std::uint8_t* data, std::size_t length) {
    HvxSimUpload& upload = state.upload;
    const bool hex = key.first == 0x80 && TakesHexParts(state.options);
    const auto decoded = hex ? HvxSimUnhex(data, length) : HvxSimUnpack7(data, length);
    // Returning before nextPart moves on leaves the same part due, but the noted fault stays until
    // the upload is reset.
    if (!decoded || decoded->empty() || decoded->size() > kPartSize) {
        NoteFault(upload, "part " + std::to_string(part) + " does not decode");
        return true;
    }
    if (key.first == 0x85 && !upload.erased) NoteFault(upload, "part before erase");
    // A repeated part ends up here as well: part 2 sent again while 3 is due is noted as a fault
    // and its data is not appended a second time.
    if (part != upload.nextPart) {
        NoteFault(upload, "part " + std::to_string(part) + " where " +
                              std::to_string(upload.nextPart) + " was due");
        return true;
    }
    // Tests the flag left by the previous part, so this has to come before the flag is updated for
    // the current one.
    if (upload.shortPartSeen) NoteFault(upload, "part after a short part");
    upload.image.insert(upload.image.end(), decoded->begin(), decoded->end());
    upload.shortPartSeen = decoded->size() < kPartSize;
    upload.lastPart = part;
    ++upload.nextPart;
    return true;
}

// Category 0x80 is told to start, given the announced sizes, then told to program; 0x85 starts
// with an erase; 0x86 steps through a status sequence. A false return comes solely from a 0x86
// command that does not fit the current status.
bool HvxSimUploadWrite(HvxSimModel::State& state, HvxSimKey key, std::uint64_t value,
                       std::uint64_t nowMs) {
    HvxSimUpload& upload = state.upload;
    const auto v = static_cast<std::uint32_t>(value);
    if (key == HvxSimKey{0x80, 4} && v == 1) {
        // Clears the announced sizes together with the image and any fault, so the announcements
        // have to follow this command.
        upload = HvxSimUpload{};
    } else if (key == HvxSimKey{0x80, 7}) {
        upload.announcedParts = v;
    } else if (key == HvxSimKey{0x80, 8}) {
        upload.announcedPartSize = v;
    } else if (key == HvxSimKey{0x80, 9}) {
        upload.announcedRemaining = v;
    } else if (key == HvxSimKey{0x80, 3} && v == 1) {
        // With 3 parts of 1024 bytes and 100 remaining, 2 * 1024 + 100 = 2148 bytes are expected.
        // Zero parts is handled apart because the unsigned subtraction of 1 would wrap.
        const std::size_t expected =
            upload.announcedParts == 0
                ? 0
                : std::size_t{upload.announcedParts - 1} * upload.announcedPartSize +
                      upload.announcedRemaining;
        if (upload.lastPart != upload.announcedParts || upload.image.size() != expected ||
            upload.announcedPartSize != kPartSize) {
            NoteFault(upload, "parts do not match the announced size");
        }
        // Must follow the size check above, which may add the fault that decides the result.
        upload.error = SequenceComplete(upload) ? 0 : 1;
        upload.programming = true;
        upload.progress = 0;
        WriteImage(state);
    } else if (key == HvxSimKey{0x85, 2} && v == 1) {
        upload = HvxSimUpload{};
        upload.erased = true;
        upload.eraseUntilMs = nowMs + state.options.eraseMs;
    } else if (key == HvxSimKey{0x86, 2}) {
        // Commands 1, 2 and 3 are taken in status 0, 2 and 4 and lead to the working statuses 1, 3
        // and 5. Command 0 resets from any status and is the way out of the failure status 8.
        if (v == 0) {
            upload = HvxSimUpload{};
        } else if (v == 1 && upload.status == 0) {
            upload.status = 1;
        } else if (v == 2 && upload.status == 2) {
            upload.status = 3;
        } else if (v == 3 && upload.status == 4) {
            upload.status = 5;
        } else {
            return false;
        }
        // Restarts the read count so that the new stage also reports its working status once.
        upload.statusReads = 0;
        upload.progress = 0;
    }
    return true;
}

// Reads are not passive: polling moves progress and status on, and some reads write the image
// file. Time matters just for the erase flag. Keys that the upload does not answer give nullopt.
std::optional<std::uint64_t> HvxSimUploadRead(HvxSimModel::State& state, HvxSimKey key,
                                              std::uint64_t nowMs) {
    HvxSimUpload& upload = state.upload;
    if (key == HvxSimKey{0x01, 12}) return HvxSimErasing(state, nowMs) ? 1 : 0;
    if (key == HvxSimKey{0x80, 1}) return upload.lastPart;
    if (key == HvxSimKey{0x80, 5}) {
        // Successive reads give 25, 50, 75 and 100. After a failed check the progress stays at 0
        // and the error value tells why.
        if (upload.programming && upload.error == 0) upload.progress = std::min(100u, upload.progress + 25);
        return upload.progress;
    }
    if (key == HvxSimKey{0x80, 6}) return upload.error;
    if (key == HvxSimKey{0x85, 4}) {
        WriteImage(state);
        return upload.erased && SequenceComplete(upload) ? 1 : 0;
    }
    if (key == HvxSimKey{0x86, 3}) {
        // Each stage reports its working status once, then its result.
        const bool working = upload.status == 1 || upload.status == 3 || upload.status == 5;
        // In status 1 the first read counts to 1 and returns 1; the second counts to 2 and returns
        // 2. Settled statuses are not counted, so they stay until the next command.
        if (working && ++upload.statusReads > 1) {
            if (upload.status == 3) {
                WriteImage(state);
                // The image is judged at the end of stage 3. The early return keeps the failure
                // status 8 from being incremented below.
                if (!SequenceComplete(upload)) {
                    upload.status = 8;
                    upload.errorReason = 2;
                    return upload.status;
                }
            }
            ++upload.status;
        }
        return upload.status;
    }
    if (key == HvxSimKey{0x86, 4}) {
        if (upload.status == 1) upload.progress = std::min(100u, upload.progress + 50);
        if (upload.status >= 2) upload.progress = 100;
        return upload.progress;
    }
    if (key == HvxSimKey{0x86, 5}) return upload.errorReason;
    if (key == HvxSimKey{0x86, 6}) return upload.lastPart;
    return std::nullopt;
}

// Arbitrary reply bytes through HvxTransact for arbitrary catalogued requests:
// reads, small writes, block writes (indexed categories included) and requests
// sent without waiting. The first bytes choose the request and how the
// transport behaves; the rest is what the module "sent".
#include "protocol/hvx_handler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

struct Line {
    std::span<const std::uint8_t> reply;
    HvxResult receiveResult = HVX_OK;
    bool overrideResult = false;
    bool fixChecksum = false;   // lets the fuzzer past the checksum to the decoding
};

Line line;

HvxResult Transmit(void*, std::uint32_t, const std::uint8_t* bytes, std::uint32_t length)
{
    // The frame must lie inside the frame buffer and end with ETX.
    if (length == 0 || length >= kHvxFrameBufferSize || bytes[length - 1] != 0x03 || bytes[0] != 0x02) {
        std::abort();
    }
    return HVX_OK;
}

HvxResult Receive(void*, std::uint32_t, std::uint8_t* buffer, std::uint32_t count, std::uint32_t* received,
                  std::uint32_t)
{
    if (count >= kHvxFrameBufferSize) {
        std::abort();
    }
    const std::size_t delivered = std::min<std::size_t>(count, line.reply.size());
    std::copy_n(line.reply.begin(), delivered, buffer);
    *received = static_cast<std::uint32_t>(delivered);
    if (line.fixChecksum && delivered >= 4 && buffer[delivered - 1] == 0x03) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const std::uint8_t checksum = HvxChecksum(buffer + 1, delivered - 4);
        buffer[delivered - 3] = static_cast<std::uint8_t>(kDigits[checksum >> 4]);
        buffer[delivered - 2] = static_cast<std::uint8_t>(kDigits[checksum & 0xF]);
    }
    if (line.overrideResult) {
        return line.receiveResult;
    }
    return delivered == count ? HVX_OK : (delivered == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT);
}

int Delay(void*, std::uint32_t) { return 0; }

std::array<std::uint8_t, 8> readValue;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6) {
        return 0;
    }
    HvxRegisterTransport(HvxTransport{&Transmit, &Receive, &Delay, nullptr, nullptr});

    const auto catalogue = HvxSettingsCatalogue();
    const HvxSettingInfo& row = catalogue[data[0] % catalogue.size()];
    const std::uint8_t operation = data[1] % 5;
    const std::uint32_t blockLength = (static_cast<std::uint32_t>(data[2]) << 8 | data[3]) % (kHvxMaxBlockLength + 2);
    line.overrideResult = (data[4] & 0x80) != 0;
    line.fixChecksum = (data[4] & 0x40) != 0;
    line.receiveResult = static_cast<HvxResult>(data[4] & 0x1F);
    const std::uint8_t flags = data[5];
    line.reply = std::span<const std::uint8_t>(data + 6, size - 6);

    switch (operation) {
    case 0: {   // a read through the setting operation
        std::uint32_t value = 0;
        HvxGetSetting(row.category, row.setting, &value);
        std::uint64_t wide = 0;
        HvxGetSetting64(row.setting, &wide);
        break;
    }
    case 1:     // a small write; (0x03, 5) goes out without a reply
        HvxSetSetting(row.category, row.setting, static_cast<std::int32_t>(blockLength) - 1);
        break;
    case 2: {   // a block write of encoded bytes
        std::uint8_t* block = HvxBlockBuffer();
        for (std::uint32_t i = 0; i < blockLength && i < kHvxMaxBlockLength; ++i) {
            block[i] = static_cast<std::uint8_t>(0x80 | i);
        }
        HvxSetBlock(row.category, row.setting, flags, static_cast<std::int32_t>(blockLength));
        break;
    }
    default: {  // the record filled directly, any expected size up to the frame buffer
        HvxRequest = HvxRequestRecord{};
        HvxRequest.address = kHvxModuleAddress;
        HvxRequest.category = row.category;
        HvxRequest.setting = row.setting;
        HvxRequest.isRead = flags & 1;
        HvxRequest.subIndex = blockLength;
        HvxRequest.hexEncode = (flags >> 1) & 1;
        HvxRequest.inOrder = (flags >> 2) & 1;
        HvxRequest.replyInOrder = (flags >> 3) & 1;
        HvxRequest.dataLength = static_cast<std::int32_t>(blockLength % (readValue.size() + 1));
        HvxRequest.data = readValue.data();
        // Exactly as much room as the request says, so any overrun is caught.
        const std::int32_t expected = static_cast<std::int32_t>(blockLength % 1100) - 1;
        std::vector<std::uint8_t> replyArea(expected > 0 ? static_cast<std::size_t>(expected) : 0);
        HvxRequest.valueSize = expected;
        HvxRequest.replyData = replyArea.data();
        const HvxResult result = HvxTransact(operation == 4 ? 1 : 0);
        if (result == HVX_OK && HvxRequest.valueSize > expected) {
            std::abort();
        }
        break;
    }
    }
    return 0;
}

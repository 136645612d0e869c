// Reading and writing single settings, and writing data blocks.
#include "protocol/hvx_handler.h"
#include "protocol/setting_ids.h"

#include <bit>

// Values are decoded straight into the caller's integer as little-endian bytes.
static_assert(std::endian::native == std::endian::little);

namespace {

// Static so the record never points at a finished call's stack; per thread
// like the record.
thread_local std::uint8_t blockBuffer[kHvxMaxBlockLength + 1];
thread_local std::uint8_t blockReplyScratch[kHvxMaxBlockLength / 2];
thread_local std::int32_t writeValue;
thread_local std::uint32_t writeReplyScratch;

void ClearReplyHalf(HvxRequestRecord& request)
{
    request.replyAddress = 0;
    request.replyCategory = 0;
    request.replySetting = 0;
    request.replyKind = 0;
    request.replySubIndex = 0;
    request.replyChecksum = 0;
}

void FillRequest(std::uint32_t category, std::uint32_t setting, std::uint32_t isRead, std::uint32_t subIndex)
{
    HvxRequestRecord& request = HvxRequest;
    request.address = kHvxModuleAddress;
    request.category = category;
    request.setting = setting;
    request.isRead = isRead;
    request.subIndex = subIndex;
    request.checksum = 0;
    request.dataLength = 0;
    request.hexEncode = 0;
    request.inOrder = 0;
    request.data = nullptr;
    ClearReplyHalf(request);
    request.replyInOrder = 0;
}

HvxResult ReadInto(std::uint32_t category, std::uint32_t setting, std::int32_t size, void* destination)
{
    FillRequest(category, setting, 1, 0);
    HvxRequest.valueSize = size;
    HvxRequest.replyData = static_cast<std::uint8_t*>(destination);
    const HvxResult result = HvxTransact(0);
    if (result != HVX_OK) {
        return result;
    }
    if (HvxRequest.valueSize == 0) {
        return HVX_GOT_NO_DATA;
    }
    if (HvxRequest.valueSize < size) {
        return HVX_GOT_LESS_DATA;
    }
    if (HvxRequest.valueSize > size) {
        return HVX_GOT_MORE_DATA;
    }
    return HVX_OK;
}

}  // namespace

std::uint8_t* HvxBlockBuffer() { return blockBuffer; }

HvxResult HvxGetSetting(std::uint32_t category, std::uint32_t setting, std::uint32_t* value)
{
    const std::int32_t size = HvxSettingSize(category, setting);
    if (value == nullptr || size < 1 || size > 4) {
        return HVX_E_INVALID_PARAMETER;
    }
    *value = 0;
    return ReadInto(category, setting, size, value);
}

HvxResult HvxGetSetting64(std::uint32_t setting, std::uint64_t* value)
{
    const std::int32_t size = HvxSettingSize(category::kStatistics, setting);
    if (value == nullptr || size < 1 || size > 8) {
        return HVX_E_INVALID_PARAMETER;
    }
    *value = 0;
    return ReadInto(category::kStatistics, setting, size, value);
}

HvxResult HvxReadModuleType(std::uint32_t* type)
{
    return HvxGetSetting(category::kDeviceProperties, device_setting::kType, type);
}

HvxResult HvxSetSetting(std::uint32_t category, std::uint32_t setting, std::int32_t value)
{
    const std::int32_t size = HvxSettingSize(category, setting);
    if (size < 1 || size > 4) {
        return HVX_E_INVALID_PARAMETER;
    }
    // Signed comparison: negative values pass and go out as their low bytes.
    if ((size == 1 && value > 0xFF) || (size == 2 && value > 0xFFFF)) {
        return kHvxValueTooWide;
    }
    writeValue = value;
    FillRequest(category, setting, 0, 0);
    HvxRequest.dataLength = size;
    HvxRequest.hexEncode = 1;
    HvxRequest.data = reinterpret_cast<const std::uint8_t*>(&writeValue);
    HvxRequest.valueSize = size;
    HvxRequest.replyData = reinterpret_cast<std::uint8_t*>(&writeReplyScratch);
    // The module restarts on this write without answering.
    const bool reboot = category == category::kNetwork && setting == network_setting::kReboot;
    return HvxTransact(reboot ? 1 : 0);
}

HvxResult HvxSetBlock(std::uint32_t category, std::uint32_t setting, std::uint32_t subIndex,
                      std::int32_t length)
{
    if (length <= 0 || length > kHvxMaxBlockLength) {
        return HVX_E_INVALID_PARAMETER;
    }
    FillRequest(category, setting, 0, subIndex);
    HvxRequest.dataLength = length;
    HvxRequest.inOrder = 1;
    HvxRequest.data = blockBuffer;
    HvxRequest.replyData = blockReplyScratch;

    // The acknowledgement's value size differs by setting.
    std::int32_t acknowledged = length / 2;
    if (category == category::kUpgradeType1 && setting == type1_setting::kFilePart) {
        acknowledged = 2;
    } else if ((category == category::kUpgradeType2 && setting == type2_setting::kProgrammingData) ||
               (category == category::kUpgradeType3 && setting == type3_setting::kTransmit)) {
        acknowledged = 0;
    }
    HvxRequest.valueSize = acknowledged;
    return HvxTransact(0);
}

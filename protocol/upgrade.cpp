// Firmware upgrade: preparation, upload of the parts, programming, finish.
#include "protocol/upgrade_steps.h"

#include "protocol/module_family.h"

#include <algorithm>

namespace {

using category::kUpgradeType1;
using category::kUpgradeType2;
using category::kUpgradeType3;
using hvx::UpgradeSession;

constexpr std::uint32_t kPartPauseMs = 5;

std::uint8_t partBuffer[kHvxPartSize];

struct UploadPlan {
    std::uint32_t updateType;
    std::uint32_t moduleType = 0;
    bool packed = true;
    bool rebootAtEnd = false;
    std::int64_t parts = 0;
    std::int64_t lastPartLength = 0;
};

// Reads what the chosen procedure needs from the module and readies it.
HvxResult Prepare(UploadPlan& plan, const UpgradeSession& session)
{
    HvxResult result = HvxReadModuleType(&plan.moduleType);
    if (result != HVX_OK) {
        return result;
    }
    if (plan.updateType == 1) {
        std::uint32_t version = 0;
        result = HvxGetSetting(category::kDeviceProperties, device_setting::kFirmwareVersion, &version);
        if (result != HVX_OK) {
            return result;
        }
        const auto firmware = static_cast<std::int32_t>(version);
        plan.packed = HvxPacksParts(plan.updateType, plan.moduleType, firmware);
        plan.rebootAtEnd = HvxRestartsAfterUpload(plan.updateType, plan.moduleType, firmware);
    } else if (plan.updateType == 2) {
        std::uint32_t bootloaderVersion = 0;
        result = HvxGetSetting(category::kDeviceProperties, device_setting::kBootloaderVersion, &bootloaderVersion);
        if (result != HVX_OK) {
            return result;
        }
        std::uint32_t mode = 0;
        result = HvxGetSetting(kUpgradeType2, type2_setting::kMode, &mode);
        if (result != HVX_OK) {
            return result;
        }
        if (mode != 1) {
            return HVX_E_INVALID_MODE;
        }
        result = HvxSetSetting(kUpgradeType2, type2_setting::kErase, 1);
        if (result != HVX_OK) {
            return result;
        }
        result = hvx::WaitForErase(session);
        if (result != HVX_OK) {
            return result;
        }
    } else {
        plan.rebootAtEnd = HvxRestartsAfterUpload(plan.updateType, plan.moduleType, 0);
    }

    session.Report(HVX_PHASE_INIT, 20);
    if (plan.updateType == 1) {
        result = HvxSetSetting(kUpgradeType1, type1_setting::kAbort, 1);   // any earlier upload
    } else if (plan.updateType == 3) {
        result = HvxSetSetting(kUpgradeType3, type3_setting::kCommand, 0);
    }
    if (result != HVX_OK) {
        return result;
    }
    session.Report(HVX_PHASE_INIT, 40);
    if (plan.updateType == 1) {
        result = HvxSetSetting(kUpgradeType1, type1_setting::kNumberOfParts, static_cast<std::int32_t>(plan.parts));
        if (result != HVX_OK) {
            return result;
        }
    }
    session.Report(HVX_PHASE_INIT, 60);
    if (plan.updateType == 1) {
        result = HvxSetSetting(kUpgradeType1, type1_setting::kPartSize, kHvxPartSize);
        if (result != HVX_OK) {
            return result;
        }
    }
    session.Report(HVX_PHASE_INIT, 80);
    if (plan.updateType == 1) {
        result = HvxSetSetting(kUpgradeType1, type1_setting::kRemaining, static_cast<std::int32_t>(plan.lastPartLength));
        if (result != HVX_OK) {
            return result;
        }
    }
    session.Report(HVX_PHASE_INIT, 100);
    return HVX_OK;
}

HvxResult Upload(const UploadPlan& plan, const UpgradeSession& session, FirmwareReadCallback readCallback)
{
    static constexpr std::uint32_t kBlockCategory[] = {0, kUpgradeType1, kUpgradeType2, kUpgradeType3};
    static constexpr std::uint32_t kBlockSetting[] = {0, type1_setting::kFilePart,
                                                      type2_setting::kProgrammingData,
                                                      type3_setting::kTransmit};
    std::uint8_t* block = HvxBlockBuffer();
    for (std::int64_t part = 1; part <= plan.parts; ++part) {
        const auto length = static_cast<std::uint32_t>(part == plan.parts ? plan.lastPartLength : kHvxPartSize);
        session.Yield();
        const HvxResult readResult = readCallback(session.Context(), partBuffer, length);
        if (readResult != HVX_OK) {
            return readResult;
        }
        session.Yield();
        const std::size_t encoded = plan.packed ? HvxPackPart7(partBuffer, length, block)
                                                : HvxHexEncodePart(partBuffer, length, block);
        block[encoded] = 0;
        session.Yield();
        if (plan.updateType == 1) {
            session.Pause(kPartPauseMs);
        }
        const HvxResult sent = HvxSetBlock(kBlockCategory[plan.updateType], kBlockSetting[plan.updateType],
                                           static_cast<std::uint32_t>(part), static_cast<std::int32_t>(encoded));
        if (sent != HVX_OK) {
            return sent;
        }
        session.Report(HVX_PHASE_UPLOADING, hvx::ProgressOfByte(static_cast<std::uint32_t>(100 * (part - 1) / plan.parts)));
    }
    return HVX_OK;
}

HvxResult Program(const UploadPlan& plan, const UpgradeSession& session)
{
    HvxResult result = HVX_OK;
    if (plan.updateType == 1) {
        result = HvxSetSetting(kUpgradeType1, type1_setting::kUpdateDevice, 1);
    } else if (plan.updateType == 3) {
        result = HvxSetSetting(kUpgradeType3, type3_setting::kCommand, 1);   // program
    }
    if (result != HVX_OK) {
        return result;
    }
    session.Report(HVX_PHASE_PROGRAMMING, 0);
    switch (plan.updateType) {
    case 1: return hvx::ProgramType1(session);
    case 2: return hvx::VerifyType2();
    default: return hvx::ProgramType3(session);
    }
}

}  // namespace

HvxResult HvxUpgradeFirmware(std::int32_t fileSize, std::uint32_t updateType,
                             FirmwareReadCallback readCallback, FirmwareProgressCallback progressCallback)
{
    const HvxTransport& transport = HvxRegisteredTransport();
    if (transport.transmit == nullptr) {
        return HVX_E_TXFUNC_NULL_PNTR;
    }
    if (transport.receive == nullptr) {
        return HVX_E_RXFUNC_NULL_PNTR;
    }
    if (updateType < 1 || updateType > 3) {
        return HVX_E_INVALID_PARAMETER;
    }
    UploadPlan plan{updateType};
    if (fileSize > 0) {
        plan.parts = (static_cast<std::int64_t>(fileSize) + kHvxPartSize - 1) / kHvxPartSize;
        plan.lastPartLength = fileSize - (plan.parts - 1) * kHvxPartSize;
    }
    // Part 65536 would go out as part 0 and overwrite the start of the image.
    // Type 1 writes its part count to a 2-byte setting first, where so many
    // parts are refused as too wide before any part is sent.
    if (updateType != 1 && plan.parts > kHvxMostParts) {
        return HVX_E_INVALID_PARAMETER;
    }
    if (plan.parts > 0 && readCallback == nullptr) {
        return HVX_E_INVALID_PARAMETER;
    }

    const UpgradeSession session(progressCallback);
    session.Report(HVX_PHASE_INIT, 0);
    HvxResult result = Prepare(plan, session);
    if (result == HVX_OK) {
        result = Upload(plan, session, readCallback);
    }
    if (result == HVX_OK) {
        result = Program(plan, session);
    }
    if (result != HVX_OK) {
        return result;
    }
    session.Report(HVX_PHASE_FINISHED, 100);
    if (plan.rebootAtEnd) {
        HvxSetSetting(category::kNetwork, network_setting::kReboot, 1);   // answered by a restart, not a reply
    }
    return HVX_OK;
}

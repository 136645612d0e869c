// The waits of the firmware upgrade: each poll loop is bounded (see PollBounds).
#include "protocol/poll_clock.h"
#include "protocol/upgrade_steps.h"

namespace hvx {
namespace {

constexpr std::uint32_t kRetryPauseMs = 1;
constexpr std::uint32_t kStatusPauseMs = 300;

// Type 3 status values, by stage: working, done.
struct StatusStage {
    std::uint32_t working;
    std::uint32_t done;
    HvxResult failure;
    bool programming;   // the first stage reports progress and reads the error details
};

HvxResult PollStatus(const UpgradeSession& session, const StatusStage& stage)
{
    PollBounds bounds;
    for (;;) {
        session.Pause(kStatusPauseMs);
        std::uint32_t status = 0;
        const HvxResult statusRead = HvxGetSetting(category::kUpgradeType3, type3_setting::kStatus, &status);
        bounds.Note(statusRead);
        // A failed read says nothing about the module's state: poll again.
        if (statusRead == HVX_OK) {
            if (status != stage.working && status != stage.done) {
                if (stage.programming) {
                    std::uint32_t reason = 0;
                    std::uint32_t information = 0;
                    HvxGetSetting(category::kUpgradeType3, type3_setting::kErrorReason, &reason);
                    HvxGetSetting(category::kUpgradeType3, type3_setting::kErrorInformation, &information);
                }
                return stage.failure;
            }
            if (stage.programming) {
                std::uint32_t progress = 0;
                const HvxResult progressRead = HvxGetSetting(category::kUpgradeType3, type3_setting::kProgress, &progress);
                bounds.Note(progressRead);
                if (progressRead != HVX_OK) {
                    session.Pause(kRetryPauseMs);
                } else {
                    session.Report(HVX_PHASE_PROGRAMMING, ProgressOfByte(progress));
                }
            }
            if (status == stage.done) {
                return HVX_OK;
            }
        }
        if (bounds.Exceeded()) {
            return bounds.Outcome();
        }
    }
}

}  // namespace

HvxResult WaitForErase(const UpgradeSession& session)
{
    PollBounds bounds;
    for (;;) {
        std::uint32_t busy = 0;
        const HvxResult result = HvxGetSetting(category::kDeviceProperties, device_setting::kBusy, &busy);
        bounds.Note(result);
        if (result == HVX_OK && busy == 0) {
            return HVX_OK;
        }
        if (bounds.Exceeded()) {
            return bounds.Outcome();
        }
        session.Pause(kRetryPauseMs);
    }
}

HvxResult ProgramType1(const UpgradeSession& session)
{
    PollBounds bounds;
    std::int32_t lastProgress = 0;
    while (lastProgress < 100) {
        std::uint32_t error = 0;
        const HvxResult errorRead = HvxGetSetting(category::kUpgradeType1, type1_setting::kError, &error);
        bounds.Note(errorRead);
        // Only the value counts, not the read's result: a read that failed
        // leaves 0, but a busy or error reply carries the module's Error value.
        if (error != 0) {
            return HVX_E_UPG_FAILED;
        }
        if (bounds.LineGone()) {
            return bounds.Outcome();   // no point in asking for progress
        }
        std::uint32_t progress = 0;
        const HvxResult progressRead = HvxGetSetting(category::kUpgradeType1, type1_setting::kProgress, &progress);
        bounds.Note(progressRead);
        if (progressRead != HVX_OK) {
            session.Pause(kRetryPauseMs);
        } else {
            lastProgress = ProgressOfByte(progress);
            session.Report(HVX_PHASE_PROGRAMMING, lastProgress);
        }
        if (lastProgress < 100 && bounds.Exceeded()) {
            return bounds.Outcome();
        }
    }
    return HVX_OK;
}

HvxResult VerifyType2()
{
    std::uint32_t verified = 0;
    const HvxResult result = HvxGetSetting(category::kUpgradeType2, type2_setting::kVerify, &verified);
    if (result != HVX_OK) {
        return result;
    }
    return verified == 1 ? HVX_OK : HVX_E_UPG_VERIFY_FAILED;
}

HvxResult ProgramType3(const UpgradeSession& session)
{
    HvxResult result = PollStatus(session, {1, 2, HVX_E_UPG_FAILED, true});
    if (result != HVX_OK) {
        return result;
    }
    result = HvxSetSetting(category::kUpgradeType3, type3_setting::kCommand, 2);
    if (result != HVX_OK) {
        return result;
    }
    result = PollStatus(session, {3, 4, HVX_E_UPG_VERIFY_FAILED, false});
    if (result != HVX_OK) {
        return result;
    }
    result = HvxSetSetting(category::kUpgradeType3, type3_setting::kCommand, 3);
    if (result != HVX_OK) {
        return result;
    }
    return PollStatus(session, {5, 6, HVX_E_UPG_FAILED, false});
}

}  // namespace hvx

// upgrade: the dialog's Upgrade flow for a 5170; the engine's own procedure
// in normal operation for a 5130 or 5150, which have no firmware-upgrade mode.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "display/firmware_text.h"
#include "display/number_text.h"
#include "display/utf8_text.h"
#include "panels/firmware_file.h"
#include "panels/upgrade_panel.h"
#include "protocol/hvx_handler.h"
#include "protocol/module_family.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_signals.h"
#include "tools/ctl/ctl_view.h"
#include "tools/ctl/firmware_digest.h"
#include "tools/ctl/upgrade_progress.h"

namespace {

const std::wstring kUploadedText = L"Firmware uploaded";
const std::wstring kUpgradeFailedText = L"Error while upgrading firmware";

// The engine's progress reports, shown as the dialog's panel shows them.
void ShowProgress(void* context, std::uint32_t phase, std::int32_t progress) {
    auto* app = static_cast<CtlApp*>(static_cast<Hvx5170UtilAppCore*>(context));
    if (app != nullptr && app->m_view != nullptr) {
        app->m_view->ShowUpgradeProgress(UpgradePanel::Report(*app, phase, progress));
    }
}

// A request held back by the user's own second interruption is no fault of
// the port or the cable: the abort is said once, by the command.
class UpgradeView : public ConsoleView {
public:
    UpgradeView(const CtlApp& app, std::wstring portText, std::string firmwareFile)
        : ConsoleView(std::move(portText), std::move(firmwareFile)), m_app(app) {}

    void ShowHandlerError(HvxResult code) override {
        if (m_app.m_upgradeAborted && code == HVX_E_TX_FAILED) return;
        ConsoleView::ShowHandlerError(code);
    }

private:
    const CtlApp& m_app;
};

int Fail(PanelView& view, const std::wstring& status, HvxResult code) {
    view.SetValueText(control_id::kStatusField, status);
    view.ShowHandlerError(code);
    return kExitFailure;
}

// The module's firmware version after an upgrade, for the engineer's records.
bool PrintFirmwareVersion(PanelView& view) {
    std::uint32_t version = 0;
    if (const HvxResult result = HvxGetSetting(category::kDeviceProperties, device_setting::kFirmwareVersion, &version);
        result != HVX_OK) {
        view.ShowHandlerError(result);
        return false;
    }
    std::printf("Firmware version: %s\n",
                ToUtf8(VersionText(static_cast<std::int32_t>(version), 10)).c_str());
    FlushResults();
    return true;
}

// The dialog's flow, for a family with a firmware-upgrade mode. Sets
// leftInUpgradeMode when it failed after putting the module there.
int UpgradeInUpgradeMode(CtlApp& app, ConsoleView& view, const std::wstring& portText,
                         bool& leftInUpgradeMode) {
    // The flow reopens the port it started on after each restart.
    app.m_portName = portText;
    UpgradePanel panel(app, view);
    panel.OnSelect();
    panel.OnUpgrade();
    leftInUpgradeMode = panel.LeftInUpgradeMode();
    if (view.ErrorCount() != 0 || !panel.Succeeded()) {
        return kExitFailure;
    }
    if (app.m_operatingMode != MODE_NORMAL) {
        PrintError("the module did not come back in normal operation");
        return kExitFailure;
    }
    return PrintFirmwareVersion(view) ? kExitOk : kExitFailure;
}

// A family without a firmware-upgrade mode (5130, 5150): the procedure for
// its update type, in normal operation.
int UpgradeInNormalOperation(Session& session, ConsoleView& view, const HvxModuleFamily& family) {
    CtlApp& app = session.App();
    const std::uint32_t moduleType = family.moduleType;
    const std::uint32_t updateType = family.updateType;
    if (!app.m_firmwareFile) {
        view.SetValueText(control_id::kStatusField, L"Could not open file");
        return kExitFailure;
    }
    std::istream& in = *app.m_firmwareFile;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A size past 32 bits would wrap and upload part of the file.
    if (size <= 0 || size > std::numeric_limits<std::int32_t>::max()) {
        return Fail(view, kUpgradeFailedText, HVX_E_INVALID_PARAMETER);
    }

    // Whether the procedure ends by restarting the module follows from the
    // family and its firmware version.
    std::uint32_t version = 0;
    if (const HvxResult result = HvxGetSetting(category::kDeviceProperties, device_setting::kFirmwareVersion, &version);
        result != HVX_OK) {
        return Fail(view, kUpgradeFailedText, result);
    }
    const bool restarts = HvxRestartsAfterUpload(updateType, moduleType, static_cast<std::int32_t>(version));

    if (const HvxResult result =
            HvxUpgradeFirmware(static_cast<std::int32_t>(size), updateType,
                               &UpgradePanel::FirmwareReadCallback, &ShowProgress);
        result != HVX_OK) {
        return Fail(view, kUpgradeFailedText, result);
    }
    app.m_firmwareFile.reset();
    if (!restarts) {
        view.SetValueText(control_id::kStatusField, kUploadedText);
        return kExitOk;
    }

    app.CloseComPort();
    view.SetValueText(control_id::kStatusField, L"Rebooting HVX");
    SleepForReboot(UpgradePanel::kRebootIntoNormalModeMs);
    if (!session.OpenPort()) {
        return kExitFailure;
    }
    std::uint32_t typeAfter = 0;
    if (const HvxResult result = HvxReadModuleType(&typeAfter);
        result != HVX_OK) {
        view.ShowHandlerError(result);
        return kExitFailure;
    }
    view.SetValueText(control_id::kStatusField, kUploadedText);
    if (!PrintFirmwareVersion(view)) {
        return kExitFailure;
    }
    if (typeAfter != moduleType) {
        PrintError("the module now reports type " + std::to_string(typeAfter));
        return kExitFailure;
    }
    return kExitOk;
}

// Why a firmware file cannot be uploaded; empty when it can.
std::string FileProblem(const FirmwareFile& firmware) {
    if (!firmware.stream) {
        return firmware.reason;
    }
    if (firmware.size == 0) {
        return "the file is empty";
    }
    if (firmware.size > static_cast<std::uint64_t>(kHvxMostFileBytes)) {
        return "the file is over the size limit of " + std::to_string(kHvxMostFileBytes) + " bytes";
    }
    if ((firmware.size + kHvxPartSize - 1) / kHvxPartSize > static_cast<std::uint64_t>(kHvxMostParts)) {
        return "the file has more than the " + std::to_string(kHvxMostParts) + " parts of " +
               std::to_string(kHvxPartSize) + " bytes a module takes";
    }
    return {};
}

void PrintUpgradeModeHelp(const CtlApp& app) {
    if (app.m_upgradeAborted) {
        PrintError("upgrade aborted");
    }
    PrintError("the module is still in firmware-upgrade mode. To finish, run the upgrade again with a "
               "good file, or run \"hvx5170ctl set 0x85 1 0\" to return to normal operation.");
}

}  // namespace

int RunUpgrade(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.size() != 1 || args[0].empty()) {
        return UsageError("upgrade takes FILE", "upgrade");
    }
    const std::string& file = args[0];
    // The file is checked before the module is touched.
    FirmwareFile firmware = OpenFirmwareFile(file);
    if (const std::string problem = FileProblem(firmware); !problem.empty()) {
        PrintError(file + ": " + problem);
        return kExitUsage;
    }
    const FirmwareDigest digest = Sha256OfFirmware(*firmware.stream);
    const std::string digestText = digest.problem.empty() ? digest.hex : "unknown (" + digest.problem + ")";
    std::printf("%s: %llu bytes, SHA-256 %s\n", file.c_str(), static_cast<unsigned long long>(firmware.size),
                digestText.c_str());
    FlushResults();

    SetInterruptRule(InterruptRule::kConfirmThenStopUpload);
    if (const int status = session.Connect(PortUse::kWrite); status != kExitOk) {
        SetInterruptRule(InterruptRule::kEndBeforeNextRequest);
        return status;
    }
    CtlApp& app = session.App();
    UpgradeView view(app, session.PortText(), file);
    UpgradeProgress progress(isatty(STDERR_FILENO) == 1, firmware.size);
    view.SetStatusSink([&progress](const std::wstring& text) { progress.Status(text); });
    view.SetProgressSink([&progress](const UpgradeReport& report) { progress.Progress(report); });
    app.m_view = &view;

    std::uint32_t moduleType = 0;
    int status = kExitFailure;
    if (const HvxResult result = HvxReadModuleType(&moduleType);
        result != HVX_OK) {
        view.ShowHandlerError(result);
    } else if (const HvxModuleFamily* family = HvxFindModuleFamily(moduleType); family == nullptr) {
        Fail(view, kUpgradeFailedText, HVX_E_NOT_SUPPORTED);
    } else if (family->upgradeMode) {
        SetUpgradeInterruptQuestion(kUpgradeModeInterruptQuestion);
        bool leftInUpgradeMode = false;
        status = UpgradeInUpgradeMode(app, view, session.PortText(), leftInUpgradeMode);
        progress.EndLine();
        if (status != kExitOk && leftInUpgradeMode) {
            PrintUpgradeModeHelp(app);
        }
    } else {
        app.m_firmwareFile = std::move(firmware.stream);
        status = UpgradeInNormalOperation(session, view, *family);
        if (status != kExitOk && app.m_upgradeAborted) {
            progress.EndLine();
            // No firmware-upgrade mode to be left in: the module runs on.
            PrintError("upgrade aborted; run it again to load the new firmware");
        }
    }
    progress.EndLine();
    SetInterruptRule(InterruptRule::kEndBeforeNextRequest);
    app.m_view = nullptr;
    app.m_firmwareFile.reset();
    return status;
}

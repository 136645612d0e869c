// upgrade: the dialog's Upgrade flow for a 5170; the engine's own procedure
// in normal operation for a 5130 or 5150, which have no firmware-upgrade mode.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "display/firmware_text.h"
#include "display/number_text.h"
#include "panels/firmware_file.h"
#include "panels/upgrade_panel.h"
#include "protocol/hvx_handler.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"
#include "tools/ctl/upgrade_progress.h"

namespace {

constexpr int kStatusField = 1001;
constexpr std::uint32_t kDeviceCategory = 0x01;
constexpr std::uint32_t kFirmwareVersionSetting = 3;
constexpr std::uint32_t kTypeSetting = 5;
constexpr std::uint32_t kHvx5170 = 5170;
constexpr std::uint32_t kHvx5130 = 5130;
constexpr std::int32_t kFirstRebootingVersion5130 = 14;   // firmware v1.4 (14 in tenths)
constexpr std::uint32_t kUpdateType1 = 1;
constexpr std::uint32_t kUpdateType3 = 3;

const std::wstring kUploadedText = L"Firmware uploaded";
const std::wstring kUpgradeFailedText = L"Error while upgrading firmware";

// The engine's progress reports, shown as the dialog's panel shows them.
void ShowProgress(void* context, std::uint32_t phase, std::int32_t progress) {
    auto* app = static_cast<CtlApp*>(static_cast<Hvx5170UtilAppCore*>(context));
    if (app != nullptr && app->m_view != nullptr) {
        app->m_view->SetValueText(kStatusField, FirmwareProgressText(phase, progress));
    }
}

int Fail(PanelView& view, const std::wstring& status, HvxResult code) {
    view.SetValueText(kStatusField, status);
    view.ShowHandlerError(code);
    return kExitFailure;
}

int UpgradeHvx5170(CtlApp& app, ConsoleView& view, const std::wstring& portText) {
    // The flow reopens the port it started on after each restart.
    app.m_portName = portText;
    UpgradePanel panel(app, view);
    panel.OnSelect();
    panel.OnUpgrade();
    if (view.ErrorCount() != 0 || view.Text(kStatusField) != kUploadedText) {
        return kExitFailure;
    }
    if (app.m_operatingMode != MODE_NORMAL) {
        PrintError("the module did not come back in normal operation");
        return kExitFailure;
    }
    return kExitOk;
}

// A 5130 or 5150: the procedure for its update type, in normal operation.
int UpgradeOther(Session& session, ConsoleView& view, const std::string& file,
                 std::uint32_t moduleType) {
    CtlApp& app = session.App();
    std::uint32_t updateType = 0;
    if (HvxLookupUpdateType(moduleType, &updateType) != HVX_OK) {
        return Fail(view, kUpgradeFailedText, HVX_E_NOT_SUPPORTED);
    }
    FirmwareFile opened = OpenFirmwareFile(file);
    if (!opened.stream) {
        view.SetValueText(kStatusField, L"Could not open file");
        return kExitFailure;
    }
    app.m_firmwareFile = std::move(opened.stream);
    std::istream& in = *app.m_firmwareFile;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    // A size past 32 bits would wrap and upload part of the file.
    if (size <= 0 || size > std::numeric_limits<std::int32_t>::max()) {
        return Fail(view, kUpgradeFailedText, HVX_E_INVALID_PARAMETER);
    }

    // Whether the procedure ends by restarting the module follows from the
    // update type and, for a 5130, its firmware version.
    std::uint32_t version = 0;
    if (const HvxResult result = HvxGetSetting(kDeviceCategory, kFirmwareVersionSetting, &version);
        result != HVX_OK) {
        return Fail(view, kUpgradeFailedText, result);
    }
    const bool restarts = updateType == kUpdateType3 ||
                          (updateType == kUpdateType1 && moduleType == kHvx5130 &&
                           static_cast<std::int32_t>(version) >= kFirstRebootingVersion5130);

    if (const HvxResult result =
            HvxUpgradeFirmware(static_cast<std::int32_t>(size), updateType,
                               &UpgradePanel::FirmwareReadCallback, &ShowProgress);
        result != HVX_OK) {
        return Fail(view, kUpgradeFailedText, result);
    }
    app.m_firmwareFile.reset();
    if (!restarts) {
        view.SetValueText(kStatusField, kUploadedText);
        return kExitOk;
    }

    app.CloseComPort();
    view.SetValueText(kStatusField, L"Rebooting HVX");
    SleepForReboot(UpgradePanel::kRebootIntoNormalModeMs);
    if (!session.OpenPort()) {
        return kExitFailure;
    }
    std::uint32_t typeAfter = 0;
    if (const HvxResult result = HvxGetSetting(kDeviceCategory, kTypeSetting, &typeAfter);
        result != HVX_OK) {
        view.ShowHandlerError(result);
        return kExitFailure;
    }
    if (const HvxResult result = HvxGetSetting(kDeviceCategory, kFirmwareVersionSetting, &version);
        result != HVX_OK) {
        view.ShowHandlerError(result);
        return kExitFailure;
    }
    view.SetValueText(kStatusField, kUploadedText);
    std::printf("Firmware version: %s\n",
                ToUtf8(VersionText(static_cast<std::int32_t>(version), 10)).c_str());
    std::fflush(stdout);
    if (typeAfter != moduleType) {
        PrintError("the module now reports type " + std::to_string(typeAfter));
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace

int RunUpgrade(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.size() != 1 || args[0].empty()) {
        return UsageError("upgrade takes FILE", "upgrade");
    }
    const std::string& file = args[0];
    if (!session.ChoosePort() || !session.OpenPort()) {
        return kExitFailure;
    }
    CtlApp& app = session.App();
    ConsoleView view(session.PortText(), file);
    std::error_code error;
    const std::uintmax_t fileSize = std::filesystem::file_size(file, error);
    UpgradeProgress progress(app, isatty(STDERR_FILENO) == 1, error ? 0 : fileSize);
    view.SetStatusSink([&progress](const std::wstring& text) { progress.Status(text); });
    app.m_view = &view;

    std::uint32_t moduleType = 0;
    int status = kExitFailure;
    if (const HvxResult result = HvxGetSetting(kDeviceCategory, kTypeSetting, &moduleType);
        result != HVX_OK) {
        view.ShowHandlerError(result);
    } else if (moduleType == kHvx5170) {
        status = UpgradeHvx5170(app, view, session.PortText());
    } else {
        status = UpgradeOther(session, view, file, moduleType);
    }
    progress.EndLine();
    app.m_view = nullptr;
    app.m_firmwareFile.reset();
    return status;
}

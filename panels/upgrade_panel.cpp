#include "panels/upgrade_panel.h"

#include <istream>
#include <limits>
#include <memory>
#include <string>

#include "display/firmware_text.h"
#include "panels/firmware_file.h"
#include "panels/panel_flows.h"
#include "panels/panel_view.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
#include "session/hvx_app_core.h"

namespace {

constexpr std::uint32_t kFirmwareUpgradeMode = 1;

// The view and application object of the upgrade that is running: the
// progress callback writes into that view's status field. One upgrade runs at
// a time (the busy flag sees to that).
PanelView* g_runningView = nullptr;
const Hvx5170UtilAppCore* g_runningApp = nullptr;

class RunningUpgrade {
public:
    RunningUpgrade(PanelView& view, const Hvx5170UtilAppCore& app)
    {
        g_runningView = &view;
        g_runningApp = &app;
    }
    ~RunningUpgrade()
    {
        g_runningView = nullptr;
        g_runningApp = nullptr;
    }
    RunningUpgrade(const RunningUpgrade&) = delete;
    RunningUpgrade& operator=(const RunningUpgrade&) = delete;
};

} // namespace

UpgradePanel::UpgradePanel(Hvx5170UtilAppCore& app, PanelView& view)
    : m_app(app), m_view(view)
{
}

void UpgradePanel::OnSelect()
{
    m_app.m_firmwareSelected = false;
    // The path stays in the file system's own bytes, whole: it is what opens the file.
    const std::string path = m_view.ChooseFirmwareFile();
    if (path.empty()) {
        m_view.SetValueText(control_id::kStatusField, L"Could not open file");
        m_view.SetValueText(control_id::kFirmwareFileField, L"");
        m_view.PumpPendingMessages();
        m_app.m_firmwarePath.clear();
        return;
    }
    m_app.m_firmwarePath = path;
    m_view.SetValueText(control_id::kFirmwareFileField, CompactFirmwarePath(FirmwarePathText(path)));
    m_app.m_firmwareSelected = true;
    m_view.SetValueText(control_id::kStatusField, L"OK");
    m_view.PumpPendingMessages();
}

void UpgradePanel::OnUpgrade()
{
    m_succeeded = false;
    m_inUpgradeMode = false;
    if (!m_app.m_firmwareSelected) {
        m_view.SetValueText(control_id::kStatusField, L"Please select a firmware file first!");
        m_view.SetValueText(control_id::kFirmwareFileField, L"");
        m_view.PumpPendingMessages();
        m_app.m_firmwarePath.clear();
        return;
    }

    FirmwareFile file = OpenFirmwareFile(m_app.m_firmwarePath);
    if (!file.stream) {
        m_view.SetValueText(control_id::kStatusField, L"Could not open file");
        m_view.PumpPendingMessages();
        return;
    }
    m_app.m_firmwareFile = std::move(file.stream);

    std::uint32_t mode = 0;
    HvxResult result = HvxGetSetting(category::kUpgradeType2, type2_setting::kMode, &mode);
    if (result != HVX_OK) {
        FailUpgrade(L"Error while reading current mode of operation", result);
        return;
    }
    if (mode != kFirmwareUpgradeMode) {
        result = HvxSetSetting(category::kUpgradeType2, type2_setting::kMode, kFirmwareUpgradeMode);
        if (result != HVX_OK) {
            FailUpgrade(L"Error while switching to firmware upgrade mode", result);
            return;
        }
        RebootAndReopen(kRebootIntoUpgradeModeMs);
    }
    m_inUpgradeMode = true;

    // A size beyond the engine's 32-bit count would wrap to a small number and
    // upload only part of the file: it is refused like an empty file.
    std::istream& stream = *m_app.m_firmwareFile;
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size <= 0 || size > std::numeric_limits<std::int32_t>::max()) {
        FailUpgrade(L"Error while upgrading firmware", HVX_E_INVALID_PARAMETER);
        return;
    }

    std::uint32_t moduleType = 0;
    result = HvxReadModuleType(&moduleType);
    if (result != HVX_OK) {
        FailUpgrade(L"Error while upgrading firmware", result);
        return;
    }
    std::uint32_t updateType = 0;
    if (HvxLookupUpdateType(moduleType, &updateType) != HVX_OK) {
        FailUpgrade(L"Error while upgrading firmware", HVX_E_NOT_SUPPORTED);
        return;
    }

    {
        RunningUpgrade running(m_view, m_app);
        result = HvxUpgradeFirmware(static_cast<std::int32_t>(size), updateType,
                                    &UpgradePanel::FirmwareReadCallback,
                                    &UpgradePanel::FirmwareProgressCallback);
    }
    if (result != HVX_OK) {
        FailUpgrade(L"Error while upgrading firmware", result);
        return;
    }

    result = HvxSetSetting(category::kUpgradeType2, type2_setting::kMode, 0);
    if (result != HVX_OK) {
        FailUpgrade(L"Error switching back to normal operation", result);
        return;
    }
    m_inUpgradeMode = false;
    RebootAndReopen(kRebootIntoNormalModeMs);

    m_succeeded = true;
    m_view.SetValueText(control_id::kStatusField, L"Firmware uploaded");
    m_view.PumpPendingMessages();
    CloseFirmwareFile();
}

void UpgradePanel::FailUpgrade(const wchar_t* status, HvxResult code)
{
    m_view.SetValueText(control_id::kStatusField, status);
    m_view.PumpPendingMessages();
    CloseFirmwareFile();
    m_view.ShowHandlerError(code);
}

void UpgradePanel::RebootAndReopen(std::uint32_t milliseconds)
{
    if (m_app.m_line != nullptr) {
        m_app.CloseComPort();
    }
    m_view.SetValueText(control_id::kStatusField, L"Rebooting HVX");
    m_view.PumpPendingMessages();
    m_view.Sleep(milliseconds);
    // Reopens m_portName, the port this flow started on: text typed into the
    // port box meanwhile was ignored by its handler and is not taken now.
    OpenSelectedPort(m_app, m_view, true);
}

void UpgradePanel::CloseFirmwareFile()
{
    m_app.m_firmwareFile.reset();
}

UpgradeReport UpgradePanel::Report(const Hvx5170UtilAppCore& app, std::uint32_t phase, std::int32_t progress)
{
    std::uint64_t bytesRead = 0;
    if (app.m_firmwareFile) {
        const std::streamoff position = app.m_firmwareFile->tellg();
        bytesRead = position > 0 ? static_cast<std::uint64_t>(position) : 0;
    }
    return {phase, progress, bytesRead};
}

HvxResult UpgradePanel::FirmwareReadCallback(void* context, std::uint8_t* buffer,
                                             std::uint32_t length)
{
    auto* app = static_cast<Hvx5170UtilAppCore*>(context);
    if (app == nullptr || !app->m_firmwareFile) {
        return HVX_E_UPG_FILE_ERROR;
    }
    std::istream& stream = *app->m_firmwareFile;
    stream.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(length));
    return stream.gcount() == static_cast<std::streamsize>(length) ? HVX_OK
                                                                   : HVX_E_UPG_FILE_ERROR;
}

void UpgradePanel::FirmwareProgressCallback(void* context, std::uint32_t phase,
                                            std::int32_t progress)
{
    // Messages are not pumped here: the engine runs its yield hook next.
    if (g_runningView != nullptr && context == g_runningApp) {
        g_runningView->ShowUpgradeProgress(Report(*g_runningApp, phase, progress));
    }
}

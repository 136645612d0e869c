// The firmware-upgrade panel: "Select" chooses the firmware
// file, "Upgrade" puts a type 2 module into firmware-upgrade
// mode, uploads the file through the engine and puts the module back into
// normal operation. Every text goes to the status field.
#pragma once

#include <cstdint>

#include "panels/panel_view.h"
#include "protocol/hvx_handler.h"

class Hvx5170UtilAppCore;

class UpgradePanel {
public:

    // Waits for the module to restart after each mode switch.
    static constexpr std::uint32_t kRebootIntoUpgradeModeMs = 3000;
    static constexpr std::uint32_t kRebootIntoNormalModeMs = 10000;

    // As with the other panel flows, the busy flag is the caller's: a front end
    // tests and sets it before a handler runs and clears it when it returns
    // (after the error box of a failed upgrade has been closed).
    UpgradePanel(Hvx5170UtilAppCore& app, PanelView& view);

    // Click handler of "Select".
    void OnSelect();
    // Click handler of "Upgrade".
    void OnUpgrade();

    // After OnUpgrade: the firmware was uploaded and the module is back in
    // normal operation.
    bool Succeeded() const { return m_succeeded; }
    // After OnUpgrade: it failed after the module was put into
    // firmware-upgrade mode, and the module is still there.
    bool LeftInUpgradeMode() const { return m_inUpgradeMode && !m_succeeded; }

    // The engine's progress report with how much of the file is read.
    static UpgradeReport Report(const Hvx5170UtilAppCore& app, std::uint32_t phase, std::int32_t progress);

    // The engine's callbacks; context is the application object that the
    // serial link registered with the engine.
    static HvxResult FirmwareReadCallback(void* context, std::uint8_t* buffer, std::uint32_t length);
    static void FirmwareProgressCallback(void* context, std::uint32_t phase, std::int32_t progress);

private:
    void FailUpgrade(const wchar_t* status, HvxResult code);
    void RebootAndReopen(std::uint32_t milliseconds);
    void CloseFirmwareFile();

    Hvx5170UtilAppCore& m_app;
    PanelView& m_view;
    bool m_succeeded = false;
    bool m_inUpgradeMode = false;
};

// What the panel flows need from a front end. The dialog implements it with its
// bound controls; the command-line tool collects the texts and prints them.
// Controls are named by their number in the main dialog template
// (resources/control_ids.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/firmware_text.h"
#include "display/shown_value.h"
#include "protocol/hvx_handler.h"
#include "resources/control_ids.h"

// One field's value as a panel flow shows it, with the data behind the text.
struct FieldValue {
    int control;
    std::uint32_t category;
    std::uint32_t setting;
    std::uint64_t raw;          // as the module sent it
    ShownValue shown;           // the text, and the number or flag it holds
    std::string_view unit;      // of shown.number; empty for a count or code
};

// An upgrade's progress: the engine's report and how much of the file has
// been read for upload (a part is kHvxPartSize bytes of it).
struct UpgradeReport {
    std::uint32_t phase;        // HvxUpgradePhase
    std::int32_t progress;      // percent, as the engine reports it
    std::uint64_t bytesRead;
};

// The outcome of opening a port: OpenComPort's code (0 opened, -1 to -5
// failed), the status text for it, and the system's reason for a failure
// ("Permission denied"), empty when there is none.
struct OpenResult {
    int code;
    std::wstring text;
    std::string reason;
};

class PanelView {
public:
    virtual ~PanelView() = default;

    // SetValueText of a value field, the status field or the mode field.
    virtual void SetValueText(int control, const std::wstring& text) = 0;
    // A panel field's value; the default shows its text (SetValueText).
    virtual void ShowValue(const FieldValue& value) { SetValueText(value.control, value.shown.text); }
    // An upgrade's progress; the default shows its text in the status field.
    virtual void ShowUpgradeProgress(const UpgradeReport& report)
    {
        SetValueText(control_id::kStatusField, FirmwareProgressText(report.phase, report.progress));
    }
    // The outcome of opening the port; the default shows its text in the status field.
    virtual void ShowOpenResult(const OpenResult& result) { SetValueText(control_id::kStatusField, result.text); }
    // EnableField of a value field (colour by state, then the window).
    virtual void EnableField(int control, bool enable) = 0;
    // Plain enable of a button, no colour.
    virtual void EnableButton(int control, bool enable) = 0;
    // ReadNumber of a value field: "0x" hexadecimal, else decimal without the
    // user's thousands separators; 0 for a text that is no number.
    virtual std::int64_t ReadNumber(int control) = 0;
    // The text a field shows now (the I2C address write checks it).
    virtual std::wstring FieldText(int control) = 0;

    // Lets the front end's queued events run.
    virtual void PumpPendingMessages() = 0;
    // The communication error box for a non-zero result code; returns when closed.
    virtual void ShowHandlerError(HvxResult code) = 0;
    // A panel's setting read that failed; the default shows the error box.
    virtual void ShowReadError(std::uint32_t category, std::uint32_t setting, HvxResult code)
    {
        (void)category;
        (void)setting;
        ShowHandlerError(code);
    }

    // The port box's text, and the profile value "ComPort" it is stored as.
    virtual std::wstring PortBoxText() = 0;
    virtual void StorePortName(const std::wstring& text) = 0;

    // The firmware file chosen in an open dialog; empty when cancelled.
    virtual std::string ChooseFirmwareFile() = 0;
    // Blocking wait of the firmware flow (module reboots); no events run.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

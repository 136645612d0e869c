// What the panel flows need from a front end. The dialog implements it with its
// bound controls; the command-line tool collects the texts and prints them.
// Controls are named by their number in the main dialog template
// (resources/control_ids.h).
#pragma once

#include <cstdint>
#include <string>

#include "protocol/hvx_handler.h"
#include "resources/control_ids.h"

class PanelView {
public:
    virtual ~PanelView() = default;

    // SetValueText of a value field, the status field or the mode field.
    virtual void SetValueText(int control, const std::wstring& text) = 0;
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

    // The port box's text, and the profile value "ComPort" it is stored as.
    virtual std::wstring PortBoxText() = 0;
    virtual void StorePortName(const std::wstring& text) = 0;

    // The firmware file chosen in an open dialog; empty when cancelled.
    virtual std::string ChooseFirmwareFile() = 0;
    // Blocking wait of the firmware flow (module reboots); no events run.
    virtual void Sleep(std::uint32_t milliseconds) = 0;
};

// The panels' view as the dialog gives it, without windows: texts by control,
// the error boxes shown, the status texts in order. ReadNumber reads a field
// as the dialog's value field does (comma as the thousands separator).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/qx_edit.h"
#include "panels/panel_view.h"

class LineView : public PanelView {
public:
    void SetValueText(int control, const std::wstring& text) override {
        texts[control] = text;
        if (control == 1001) {
            statusTexts.push_back(text);
            if (onStatus) onStatus(text);
        }
    }
    void EnableField(int, bool) override {}
    void EnableButton(int, bool) override {}
    std::int64_t ReadNumber(int control) override {
        return ParseFieldNumber(QString::fromStdWString(texts[control]), QStringLiteral(","));
    }
    std::wstring FieldText(int control) override { return texts[control]; }
    void PumpPendingMessages() override {}
    void ShowHandlerError(HvxResult code) override { errors.push_back(code); }
    std::wstring PortBoxText() override { return portBox; }
    void StorePortName(const std::wstring& text) override { storedPortNames.push_back(text); }
    std::string ChooseFirmwareFile() override { return firmwareFile; }
    // The flow's reboot waits, shortened: still longer than the simulator's reboot.
    void Sleep(std::uint32_t milliseconds) override { sleeps.push_back(milliseconds); SleepMs(milliseconds / 10); }

    static void SleepMs(std::uint32_t milliseconds);

    std::wstring Status() const {
        return statusTexts.empty() ? std::wstring() : statusTexts.back();
    }

    std::map<int, std::wstring> texts;
    std::vector<std::wstring> statusTexts;
    std::vector<HvxResult> errors;
    std::vector<std::wstring> storedPortNames;
    std::vector<std::uint32_t> sleeps;
    std::wstring portBox;
    std::string firmwareFile;
    std::function<void(const std::wstring&)> onStatus;
};

// A PanelView that records what the upgrade flow shows: the status texts in
// order, the error boxes, the waits, and the last text of every field. The
// file dialog answers with a path chosen beforehand; the reboot waits are
// shortened (the module under test reboots quickly) but recorded as asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "panels/panel_view.h"

class RecordingView : public PanelView {
public:
    static constexpr int kStatusField = 1001;
    static constexpr int kModeField = 1071;
    static constexpr int kFileField = 1096;

    void SetValueText(int control, const std::wstring& text) override
    {
        fields[control] = text;
        if (control == kStatusField) {
            statusTexts.push_back(text);
        }
    }
    void EnableField(int, bool) override {}
    void EnableButton(int, bool) override {}
    std::int64_t ReadNumber(int) override { return 0; }
    std::wstring FieldText(int control) override { return fields[control]; }
    void PumpPendingMessages() override {}
    void ShowHandlerError(HvxResult code) override { errorBoxes.push_back(code); }
    std::wstring PortBoxText() override { return portBox; }
    void StorePortName(const std::wstring& text) override { storedPortNames.push_back(text); }
    std::string ChooseFirmwareFile() override { return nextFile; }
    void Sleep(std::uint32_t milliseconds) override
    {
        sleeps.push_back(milliseconds);
        if (onSleep) {
            onSleep();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds / sleepDivisor));
    }

    // Status texts without the progress lines of the upload.
    std::vector<std::wstring> StepTexts() const
    {
        std::vector<std::wstring> steps;
        for (const std::wstring& text : statusTexts) {
            if (text.rfind(L"Firmware upgrade current phase: ", 0) != 0) {
                steps.push_back(text);
            }
        }
        return steps;
    }

    std::string nextFile;                 // "" answers as a cancelled dialog
    std::wstring portBox;
    std::uint32_t sleepDivisor = 1000;
    std::function<void()> onSleep;

    std::map<int, std::wstring> fields;
    std::vector<std::wstring> statusTexts;
    std::vector<HvxResult> errorBoxes;
    std::vector<std::uint32_t> sleeps;
    std::vector<std::wstring> storedPortNames;
};

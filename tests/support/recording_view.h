// A PanelView without windows that records what the flows show: each
// control's text, field and button enable states, the error boxes, the
// status texts in order, the waits asked for, and one event list in which
// pumps and error boxes stand between the texts. The file dialog answers
// with firmwareFile; the port box shows portBox.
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

    void SetValueText(int control, const std::wstring& text) override {
        texts[control] = text;
        if (control == kStatusField) {
            statusTexts.push_back(text);
            if (onStatus) onStatus(text);
        }
        events.push_back(L"text " + std::to_wstring(control) + L" " + text);
    }
    void EnableField(int control, bool enable) override { fieldEnabled[control] = enable; }
    void EnableButton(int control, bool enable) override { buttonEnabled[control] = enable; }

    // Hexadecimal after "0x", else decimal; 0 for no number (as the field does).
    std::int64_t ReadNumber(int control) override {
        const std::wstring& text = texts[control];
        if (text.rfind(L"0x", 0) == 0) {
            return static_cast<std::int64_t>(std::wcstoul(text.c_str() + 2, nullptr, 16));
        }
        return std::wcstoll(text.c_str(), nullptr, 10);
    }
    std::wstring FieldText(int control) override { return texts[control]; }

    void PumpPendingMessages() override {
        ++pumps;
        events.push_back(L"pump");
    }
    void ShowHandlerError(HvxResult code) override {
        errors.push_back(code);
        events.push_back(L"error " + std::to_wstring(code));
    }

    std::wstring PortBoxText() override { return portBox; }
    void StorePortName(const std::wstring& text) override { storedPortNames.push_back(text); }
    std::string ChooseFirmwareFile() override { return firmwareFile; }

    // The flow's reboot waits are recorded as asked. With sleepDivisor set
    // they are also waited, shortened by it: the simulated module reboots in a
    // fraction of the real module's time, and the flow must still wait.
    void Sleep(std::uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        if (onSleep) onSleep();
        if (sleepDivisor != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds / sleepDivisor));
        }
    }

    // The user types into a field: the next write takes this text.
    void Type(int control, const std::wstring& text) { texts[control] = text; }

    std::wstring Text(int control) const {
        const auto found = texts.find(control);
        return found == texts.end() ? L"" : found->second;
    }
    // The last status text; empty before the first.
    std::wstring Status() const { return statusTexts.empty() ? std::wstring() : statusTexts.back(); }
    // Status texts without the progress lines of an upload.
    std::vector<std::wstring> StepTexts() const {
        std::vector<std::wstring> steps;
        for (const std::wstring& text : statusTexts) {
            if (text.rfind(L"Firmware upgrade current phase: ", 0) != 0) steps.push_back(text);
        }
        return steps;
    }

    std::wstring portBox;
    std::string firmwareFile;              // "" answers as a cancelled dialog
    std::uint32_t sleepDivisor = 0;        // 0: waits are recorded, not waited
    std::function<void()> onSleep;
    std::function<void(const std::wstring&)> onStatus;

    std::map<int, std::wstring> texts;
    std::map<int, bool> fieldEnabled;
    std::map<int, bool> buttonEnabled;
    std::vector<HvxResult> errors;
    std::vector<std::wstring> statusTexts;
    std::vector<std::wstring> events;
    std::vector<std::wstring> storedPortNames;
    std::vector<std::uint32_t> sleeps;
    int pumps = 0;
};

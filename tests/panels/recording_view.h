// A PanelView that records what the flows show: each control's text, field
// and button enable states, error boxes, the status texts in order, and one
// event list in which pumps and error boxes stand between the texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "panels/panel_view.h"

class RecordingView : public PanelView {
public:
    void SetValueText(int control, const std::wstring& text) override {
        texts[control] = text;
        if (control == 1001) {
            statusTexts.push_back(text);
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
    std::string ChooseFirmwareFile() override { return {}; }
    void Sleep(std::uint32_t) override {}

    // The user types into a field: the next write takes this text.
    void Type(int control, const std::wstring& text) { texts[control] = text; }

    std::wstring Text(int control) const {
        const auto found = texts.find(control);
        return found == texts.end() ? L"" : found->second;
    }

    std::map<int, std::wstring> texts;
    std::map<int, bool> fieldEnabled;
    std::map<int, bool> buttonEnabled;
    std::vector<HvxResult> errors;
    std::vector<std::wstring> statusTexts;
    std::vector<std::wstring> events;
    std::vector<std::wstring> storedPortNames;
    std::wstring portBox;
    int pumps = 0;
};

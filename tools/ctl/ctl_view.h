// The panel flows' view for the command line: every text and field value is
// kept per control, status texts go to stderr as they come, the error box
// becomes a line on stderr naming the result code.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panels/panel_view.h"
#include "session/hvx_app_core.h"

class ConsoleView : public PanelView {
public:

    // What becomes of each status text; by default a line on stderr.
    using StatusSink = std::function<void(const std::wstring&)>;
    // What becomes of an upgrade's progress; by default its text is a status text.
    using ProgressSink = std::function<void(const UpgradeReport&)>;

    explicit ConsoleView(std::wstring portText = {}, std::string firmwareFile = {});

    void SetValueText(int control, const std::wstring& text) override;
    void ShowValue(const FieldValue& value) override;
    void ShowUpgradeProgress(const UpgradeReport& report) override;
    void EnableField(int control, bool enable) override;
    void EnableButton(int control, bool enable) override;
    std::int64_t ReadNumber(int control) override;
    std::wstring FieldText(int control) override;
    void PumpPendingMessages() override {}
    void ShowHandlerError(HvxResult code) override;
    void ShowReadError(std::uint32_t category, std::uint32_t setting, HvxResult code) override;
    std::wstring PortBoxText() override { return m_portText; }
    void StorePortName(const std::wstring&) override {}   // --port is never stored
    std::string ChooseFirmwareFile() override { return m_firmwareFile; }
    void Sleep(std::uint32_t milliseconds) override;

    void SetStatusSink(StatusSink sink) { m_statusSink = std::move(sink); }
    void SetProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }

    // The last text each control was given; empty when it was given none.
    std::wstring Text(int control) const;
    // The value a panel field shows now; null when it shows none (emptied, or
    // given a text alone).
    const FieldValue* Value(int control) const;
    // The code of a failed read of the setting; none when no read of it failed.
    std::optional<HvxResult> ReadError(std::uint32_t category, std::uint32_t setting) const;
    // The first failed read in a category (by setting); none when none failed.
    std::optional<HvxResult> ReadError(std::uint32_t category) const;

    int ErrorCount() const { return m_errorCount; }

private:
    std::wstring m_portText;
    std::string m_firmwareFile;
    std::map<int, std::wstring> m_texts;
    std::map<int, FieldValue> m_values;
    std::map<std::pair<std::uint32_t, std::uint32_t>, HvxResult> m_readErrors;
    StatusSink m_statusSink;
    ProgressSink m_progressSink;
    int m_errorCount = 0;
};

// Writes a status text as one line on stderr; empty texts (a cleared field)
// are left out. While connection texts are held back (--quiet) the text is
// only kept, as the reason to give should the connection fail.
void PrintStatusLine(const std::wstring& text);
void HoldBackConnectionTexts(bool holdBack);
// Writes the status text held back last, if any: the connection failed.
void PrintHeldBackStatus();
// The error box as one line on stderr, saying what failed and naming the code:
// "hvx5170ctl: the module refused the request (HVX_E_ERROR_REPLY)".
void PrintHandlerError(HvxResult code);
// The port whose network faults PrintHandlerError tells instead of the
// advice about the module (the session's; none before there is one).
void TellLineFaultsOf(const Hvx5170UtilAppCore* app);
// Whether PrintHandlerError has told a line fault in this run.
bool LineFaultTold();

// The module's reboot waits, as the program has them; tests may shorten every
// one of them through HVX5170CTL_TEST_REBOOT_WAIT_MS.
std::uint32_t RebootWaitMs(std::uint32_t milliseconds);
void SleepForReboot(std::uint32_t milliseconds);

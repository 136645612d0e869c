#include "tools/ctl/ctl_view.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "display/firmware_text.h"
#include "display/utf8_text.h"
#include "resources/control_ids.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_errors.h"

ConsoleView::ConsoleView(std::wstring portText, std::string firmwareFile)
    : m_portText(std::move(portText)), m_firmwareFile(std::move(firmwareFile)),
      m_statusSink(PrintStatusLine) {}

void ConsoleView::SetValueText(int control, const std::wstring& text) {
    m_texts[control] = text;
    m_values.erase(control);
    if (control == control_id::kStatusField && m_statusSink) {
        m_statusSink(text);
    }
}

void ConsoleView::ShowValue(const FieldValue& value) {
    SetValueText(value.control, value.shown.text);
    m_values.insert_or_assign(value.control, value);
}

void ConsoleView::ShowUpgradeProgress(const UpgradeReport& report) {
    if (!m_progressSink) {
        PanelView::ShowUpgradeProgress(report);
        return;
    }
    m_texts[control_id::kStatusField] = FirmwareProgressText(report.phase, report.progress);
    m_progressSink(report);
}

void ConsoleView::EnableField(int, bool) {}

void ConsoleView::EnableButton(int, bool) {}

std::int64_t ConsoleView::ReadNumber(int control) {
    const auto value = ParseNumber(ToUtf8(Text(control)));
    return value ? static_cast<std::int64_t>(*value) : 0;
}

std::wstring ConsoleView::FieldText(int control) { return Text(control); }

void ConsoleView::ShowHandlerError(HvxResult code) {
    ++m_errorCount;
    PrintHandlerError(code);
}

void ConsoleView::ShowReadError(std::uint32_t category, std::uint32_t setting, HvxResult code) {
    m_readErrors.insert_or_assign(std::pair{category, setting}, code);
    ShowHandlerError(code);
}

const FieldValue* ConsoleView::Value(int control) const {
    const auto it = m_values.find(control);
    return it == m_values.end() ? nullptr : &it->second;
}

std::optional<HvxResult> ConsoleView::ReadError(std::uint32_t category) const {
    const auto it = m_readErrors.lower_bound({category, 0});
    if (it == m_readErrors.end() || it->first.first != category) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<HvxResult> ConsoleView::ReadError(std::uint32_t category, std::uint32_t setting) const {
    const auto it = m_readErrors.find({category, setting});
    return it == m_readErrors.end() ? std::nullopt : std::optional<HvxResult>(it->second);
}

void ConsoleView::Sleep(std::uint32_t milliseconds) { SleepForReboot(milliseconds); }

std::wstring ConsoleView::Text(int control) const {
    const auto it = m_texts.find(control);
    return it == m_texts.end() ? std::wstring() : it->second;
}

namespace {

bool g_holdBack = false;
std::wstring g_heldBack;

}  // namespace

void HoldBackConnectionTexts(bool holdBack) { g_holdBack = holdBack; }

void PrintHeldBackStatus() {
    if (!g_heldBack.empty()) {
        std::fprintf(stderr, "%s\n", ToUtf8(g_heldBack).c_str());
        std::fflush(stderr);
        g_heldBack.clear();
    }
}

void PrintStatusLine(const std::wstring& text) {
    if (text.empty()) {
        return;
    }
    if (g_holdBack) {
        g_heldBack = text;
        return;
    }
    std::fprintf(stderr, "%s\n", ToUtf8(text).c_str());
    std::fflush(stderr);
}

namespace {

const Hvx5170UtilAppCore* g_line = nullptr;
bool g_faultTold = false;

}  // namespace

void TellLineFaultsOf(const Hvx5170UtilAppCore* app) { g_line = app; }

void PrintHandlerError(HvxResult code) {
    // What the network did, when it did something, rather than advice about
    // the module and its cable.
    const LineFault fault = g_line != nullptr ? g_line->m_lineFault : LineFault::None;
    const std::string text = fault == LineFault::None
                                 ? FailureAdvice(code)
                                 : LineFaultText(fault) + " (" + HvxResultName(code) + ")";
    std::fprintf(stderr, "hvx5170ctl: %s\n", text.c_str());
    std::fflush(stderr);
    g_faultTold = g_faultTold || fault != LineFault::None;
}

bool LineFaultTold() { return g_faultTold; }

std::uint32_t RebootWaitMs(std::uint32_t milliseconds) {
    // Only the tests set this: a simulated module restarts in a fraction of
    // the time a real one needs.
    if (const char* text = std::getenv("HVX5170CTL_TEST_REBOOT_WAIT_MS")) {
        if (const auto value = ParseNumber(text); value && *value < milliseconds) {
            return static_cast<std::uint32_t>(*value);
        }
    }
    return milliseconds;
}

void SleepForReboot(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(RebootWaitMs(milliseconds)));
}

#include "tools/exporter/module_reading.h"

#include <cerrno>
#include <cstdint>
#include <map>

#include "display/statistics_text.h"
#include "display/status_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_view.h"
#include "panels/signal_monitor.h"
#include "tools/ctl/ctl_text.h"

namespace {

// Collects what the device properties panel shows, and the code of a read
// that failed, without showing anything.
class QuietView : public PanelView {
public:
    void SetValueText(int control, const std::wstring& text) override { texts[control] = text; }
    void EnableField(int, bool) override {}
    void EnableButton(int, bool) override {}
    std::int64_t ReadNumber(int) override { return 0; }
    std::wstring FieldText(int control) override { return texts[control]; }
    void PumpPendingMessages() override {}
    void ShowHandlerError(HvxResult code) override {
        if (!failure) failure = code;
    }
    std::wstring PortBoxText() override { return {}; }
    void StorePortName(const std::wstring&) override {}
    std::string ChooseFirmwareFile() override { return {}; }
    void Sleep(std::uint32_t) override {}

    std::map<int, std::wstring> texts;
    std::optional<HvxResult> failure;
};

// The device properties panel's fields the info series carries.
struct InfoField {
    const char* label;
    int control;
};
constexpr InfoField kInfoFields[] = {
    {"type", 1011}, {"serial", 1010}, {"firmware", 1006}, {"hardware", 1026}, {"bootloader", 1075},
};

// What a value becomes: the panel's text rule decides whether it is a number.
enum class Rule {
    Lock,           // "TRUE" for 1
    Signal,         // a monitor item: its figure, when the panel shows a number
    StageRatio,     // a bit-error ratio with the markers of every stage but pre-LDPC
    Frequency,      // kHz, "-" for 0
    SymbolRate,     // baud, always a number
    Bitrate,        // bits per second, "-" and "N/A" markers; served in bytes, the base unit
    Agc,            // "%d"
    ModulationText, // a label of the modulation info
};

struct ValueRow {
    std::uint32_t category;
    std::uint32_t setting;
    Rule rule;
    Metric metric;
    SignalItem item;          // Rule::Signal
    const char* label;        // the stage or the modulation info's label
};

// In the panels' order: the status panel, then the statistics panel.
constexpr ValueRow kValueRows[] = {
    {0x91, 1, Rule::Lock, Metric::Locked, SignalItem::Lock, ""},
    {0x91, 2, Rule::Frequency, Metric::Frequency, SignalItem::Lock, ""},
    {0x91, 4, Rule::ModulationText, Metric::ModulationInfo, SignalItem::Lock, "modulation"},
    {0x91, 5, Rule::ModulationText, Metric::ModulationInfo, SignalItem::Lock, "code_rate"},
    {0x91, 6, Rule::ModulationText, Metric::ModulationInfo, SignalItem::Lock, "roll_off"},
    {0x91, 7, Rule::ModulationText, Metric::ModulationInfo, SignalItem::Lock, "frame_length"},
    {0x91, 8, Rule::ModulationText, Metric::ModulationInfo, SignalItem::Lock, "pilots"},
    {0x91, 10, Rule::SymbolRate, Metric::SymbolRate, SignalItem::Lock, ""},
    {0x91, 11, Rule::Bitrate, Metric::Bitrate, SignalItem::Lock, ""},
    {0x92, 1, Rule::Signal, Metric::PowerLevel, SignalItem::PowerLevel, ""},
    {0x92, 2, Rule::Signal, Metric::Snr, SignalItem::Snr, ""},
    {0x92, 3, Rule::Signal, Metric::Mer, SignalItem::Mer, ""},
    {0x92, 4, Rule::Signal, Metric::EsN0, SignalItem::EsN0, ""},
    {0x92, 5, Rule::Signal, Metric::EbN0, SignalItem::EbN0, ""},
    {0x92, 6, Rule::Signal, Metric::LinkMargin, SignalItem::LinkMargin, ""},
    {0x92, 7, Rule::StageRatio, Metric::BitErrorRatio, SignalItem::Lock, "pre_viterbi"},
    {0x92, 8, Rule::StageRatio, Metric::BitErrorRatio, SignalItem::Lock, "post_viterbi"},
    {0x92, 9, Rule::StageRatio, Metric::BitErrorRatio, SignalItem::Lock, "pre_rs"},
    {0x92, 10, Rule::Signal, Metric::BitErrorRatio, SignalItem::BerPreLdpc, "pre_ldpc"},
    {0x92, 11, Rule::Signal, Metric::BitErrorRatio, SignalItem::BerPostLdpc, "post_ldpc"},
    {0x92, 12, Rule::Signal, Metric::BitErrorRatio, SignalItem::BerPostBch, "post_bch"},
    {0x92, 13, Rule::Agc, Metric::Agc, SignalItem::Lock, ""},
};

bool IsMarker(const std::wstring& text) { return text == L"-" || text == L"N/A"; }

std::optional<double> Figure(const ValueRow& row, std::uint64_t raw) {
    const auto value = static_cast<std::uint32_t>(raw);
    const auto signedValue = static_cast<std::int32_t>(value);
    switch (row.rule) {
    case Rule::Lock: return value == 1 ? 1.0 : 0.0;
    case Rule::Signal: return ShowSignalValue(row.item, raw).figure;
    // The ratio rule of post-LDPC is that of every stage but pre-LDPC.
    case Rule::StageRatio: return ShowSignalValue(SignalItem::BerPostLdpc, raw).figure;
    case Rule::Frequency:
        if (IsMarker(StatusFrequencyText(value))) return std::nullopt;
        return value * 1000.0;
    case Rule::SymbolRate: return static_cast<double>(signedValue);
    case Rule::Bitrate:
        if (IsMarker(BitrateText(value))) return std::nullopt;
        return signedValue / 8.0;
    case Rule::Agc: return static_cast<double>(signedValue);
    case Rule::ModulationText: return std::nullopt;
    }
    return std::nullopt;
}

std::wstring ModulationInfoText(std::uint32_t setting, std::uint32_t value) {
    switch (setting) {
    case 4: return ModulationText(value);
    case 5: return CodeRateText(value);
    case 6: return RollOffPercentText(value);
    case 7: return FrameLengthText(value);
    default: return PilotsText(value);
    }
}

bool HeldByAnother(int error) { return error == EBUSY || error == EWOULDBLOCK; }

}  // namespace

ModuleLine::ModuleLine(std::wstring portText) : m_portText(std::move(portText)) {}

ModuleReading ModuleLine::Read() {
    ModuleReading reading;
    if (m_app.OpenComPort(PortNameToOpen(m_portText)) != 0) {
        m_info.reset();
        reading.portBusy = HeldByAnother(m_app.m_openErrno);
        if (!reading.portBusy) reading.failure = HVX_E_PORT_CLOSED;
        return reading;
    }
    reading.failure = ReadProperties();
    if (!reading.failure) reading.failure = ReadValues(reading.samples);
    m_app.CloseComPort();
    if (reading.failure) {
        // Perhaps another module by now: its properties are read again.
        m_info.reset();
        reading.samples.clear();
        return reading;
    }
    reading.up = true;
    reading.samples.insert(reading.samples.begin(), *m_info);
    return reading;
}

std::optional<HvxResult> ModuleLine::ReadProperties() {
    if (m_info) return std::nullopt;
    QuietView view;
    m_app.m_operatingMode = MODE_NORMAL;
    ReadDevicePropertiesPanel(m_app, view);
    if (view.failure) return view.failure;
    Sample info{Metric::ModuleInfo, {}, 1};
    for (const InfoField& field : kInfoFields) {
        info.labels.push_back({field.label, ToUtf8(view.texts[field.control])});
    }
    m_info = std::move(info);
    return std::nullopt;
}

std::optional<HvxResult> ModuleLine::ReadValues(std::vector<Sample>& samples) {
    Sample modulation{Metric::ModulationInfo, {}, 1};
    bool modulationShown = false;
    for (const ValueRow& row : kValueRows) {
        std::uint64_t raw = 0;
        HvxResult result = HVX_OK;
        if (HvxSettingSize(row.category, row.setting) == 8) {
            result = HvxGetSetting64(row.setting, &raw);
        } else {
            std::uint32_t value = 0;
            result = HvxGetSetting(row.category, row.setting, &value);
            raw = value;
        }
        if (result != HVX_OK) return result;

        if (row.rule == Rule::ModulationText) {
            const std::wstring text = ModulationInfoText(row.setting, static_cast<std::uint32_t>(raw));
            // The series stands for a detected modulation.
            if (row.setting == 4) modulationShown = !IsMarker(text);
            modulation.labels.push_back({row.label, ToUtf8(text)});
            continue;
        }
        if (const std::optional<double> figure = Figure(row, raw)) {
            Sample sample{row.metric, {}, *figure};
            if (row.metric == Metric::BitErrorRatio) sample.labels.push_back({"stage", row.label});
            samples.push_back(std::move(sample));
        }
    }
    if (modulationShown) samples.push_back(std::move(modulation));
    return std::nullopt;
}

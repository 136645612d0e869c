#include "tools/exporter/module_reading.h"

#include <cerrno>
#include <cstdint>
#include <map>

#include "display/statistics_text.h"
#include "display/status_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_view.h"
#include "panels/signal_monitor.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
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
    {"type", control_id::kModuleType},
    {"serial", control_id::kSerialNumber},
    {"firmware", control_id::kFirmwareVersion},
    {"hardware", control_id::kHardwareRevision},
    {"bootloader", control_id::kBootloaderVersion},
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
    {category::kReceiverStatus, status_setting::kLocked, Rule::Lock, Metric::Locked, SignalItem::Lock, ""},
    {category::kReceiverStatus, status_setting::kFrequency, Rule::Frequency, Metric::Frequency, SignalItem::Lock, ""},
    {category::kReceiverStatus, status_setting::kModulation, Rule::ModulationText, Metric::ModulationInfo,
     SignalItem::Lock, "modulation"},
    {category::kReceiverStatus, status_setting::kCodeRate, Rule::ModulationText, Metric::ModulationInfo,
     SignalItem::Lock, "code_rate"},
    {category::kReceiverStatus, status_setting::kRollOff, Rule::ModulationText, Metric::ModulationInfo,
     SignalItem::Lock, "roll_off"},
    {category::kReceiverStatus, status_setting::kFrameLength, Rule::ModulationText, Metric::ModulationInfo,
     SignalItem::Lock, "frame_length"},
    {category::kReceiverStatus, status_setting::kPilots, Rule::ModulationText, Metric::ModulationInfo,
     SignalItem::Lock, "pilots"},
    {category::kReceiverStatus, status_setting::kSymbolRate, Rule::SymbolRate, Metric::SymbolRate, SignalItem::Lock, ""},
    {category::kReceiverStatus, status_setting::kBitrate, Rule::Bitrate, Metric::Bitrate, SignalItem::Lock, ""},
    {category::kStatistics, statistics_setting::kPowerLevel, Rule::Signal, Metric::PowerLevel, SignalItem::PowerLevel, ""},
    {category::kStatistics, statistics_setting::kSnr, Rule::Signal, Metric::Snr, SignalItem::Snr, ""},
    {category::kStatistics, statistics_setting::kMer, Rule::Signal, Metric::Mer, SignalItem::Mer, ""},
    {category::kStatistics, statistics_setting::kEsN0, Rule::Signal, Metric::EsN0, SignalItem::EsN0, ""},
    {category::kStatistics, statistics_setting::kEbN0, Rule::Signal, Metric::EbN0, SignalItem::EbN0, ""},
    {category::kStatistics, statistics_setting::kLinkMargin, Rule::Signal, Metric::LinkMargin, SignalItem::LinkMargin, ""},
    {category::kStatistics, statistics_setting::kBerPreViterbi, Rule::StageRatio, Metric::BitErrorRatio,
     SignalItem::Lock, "pre_viterbi"},
    {category::kStatistics, statistics_setting::kBerPostViterbi, Rule::StageRatio, Metric::BitErrorRatio,
     SignalItem::Lock, "post_viterbi"},
    {category::kStatistics, statistics_setting::kBerPreRs, Rule::StageRatio, Metric::BitErrorRatio,
     SignalItem::Lock, "pre_rs"},
    {category::kStatistics, statistics_setting::kBerPreLdpc, Rule::Signal, Metric::BitErrorRatio,
     SignalItem::BerPreLdpc, "pre_ldpc"},
    {category::kStatistics, statistics_setting::kBerPostLdpc, Rule::Signal, Metric::BitErrorRatio,
     SignalItem::BerPostLdpc, "post_ldpc"},
    {category::kStatistics, statistics_setting::kBerPostBch, Rule::Signal, Metric::BitErrorRatio,
     SignalItem::BerPostBch, "post_bch"},
    {category::kStatistics, statistics_setting::kAgc, Rule::Agc, Metric::Agc, SignalItem::Lock, ""},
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
    case status_setting::kModulation: return ModulationText(value);
    case status_setting::kCodeRate: return CodeRateText(value);
    case status_setting::kRollOff: return RollOffPercentText(value);
    case status_setting::kFrameLength: return FrameLengthText(value);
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
            if (row.setting == status_setting::kModulation) modulationShown = !IsMarker(text);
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

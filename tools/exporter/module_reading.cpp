#include "tools/exporter/module_reading.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <string_view>

#include "display/utf8_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_table.h"
#include "panels/panel_view.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
#include "serial/line_fault.h"

namespace {

// Collects the values the panel flows show, and the code of the read that
// stopped a flow, without showing anything.
class CollectingView : public PanelView {
public:
    void ShowValue(const FieldValue& value) override { values.insert_or_assign(value.control, value); }
    void ShowReadError(std::uint32_t, std::uint32_t, HvxResult code) override { ShowHandlerError(code); }
    void ShowHandlerError(HvxResult code) override {
        if (!failure) failure = code;
    }
    void SetValueText(int, const std::wstring&) override {}
    void EnableField(int, bool) override {}
    void EnableButton(int, bool) override {}
    std::int64_t ReadNumber(int) override { return 0; }
    std::wstring FieldText(int control) override {
        const auto found = values.find(control);
        return found == values.end() ? std::wstring() : found->second.shown.text;
    }
    void PumpPendingMessages() override {}
    std::wstring PortBoxText() override { return {}; }
    void StorePortName(const std::wstring&) override {}
    std::string ChooseFirmwareFile() override { return {}; }
    void Sleep(std::uint32_t) override {}

    // The value a panel showed in a field; nullptr when it showed none.
    const FieldValue* Value(PanelId panel, std::uint32_t setting) const {
        const auto found = values.find(Row(panel, setting).control);
        return found == values.end() ? nullptr : &found->second;
    }

    std::map<int, FieldValue> values;
    std::optional<HvxResult> failure;
};

// The device properties panel's fields the info series carries.
struct InfoField {
    const char* label;
    std::uint32_t setting;
};
constexpr InfoField kInfoFields[] = {
    {"type", device_setting::kType},
    {"serial", device_setting::kSerialNumber},
    {"firmware", device_setting::kFirmwareVersion},
    {"hardware", device_setting::kHardwareRevision},
    {"bootloader", device_setting::kBootloaderVersion},
};

// The series each field of the status and statistics panels gives; fields
// without a row here are not served.
struct SeriesRow {
    PanelId panel;
    std::uint32_t setting;
    Metric metric;
    const char* label;   // the stage of a ratio, the label of the modulation info; "" for none
};
constexpr SeriesRow kSeriesRows[] = {
    {PanelId::Status, status_setting::kLocked, Metric::Locked, ""},
    {PanelId::Status, status_setting::kFrequency, Metric::Frequency, ""},
    {PanelId::Status, status_setting::kModulation, Metric::ModulationInfo, "modulation"},
    {PanelId::Status, status_setting::kCodeRate, Metric::ModulationInfo, "code_rate"},
    {PanelId::Status, status_setting::kRollOff, Metric::ModulationInfo, "roll_off"},
    {PanelId::Status, status_setting::kFrameLength, Metric::ModulationInfo, "frame_length"},
    {PanelId::Status, status_setting::kPilots, Metric::ModulationInfo, "pilots"},
    {PanelId::Status, status_setting::kSymbolRate, Metric::SymbolRate, ""},
    {PanelId::Status, status_setting::kBitrate, Metric::Bitrate, ""},
    {PanelId::Statistics, statistics_setting::kPowerLevel, Metric::PowerLevel, ""},
    {PanelId::Statistics, statistics_setting::kSnr, Metric::Snr, ""},
    {PanelId::Statistics, statistics_setting::kMer, Metric::Mer, ""},
    {PanelId::Statistics, statistics_setting::kEsN0, Metric::EsN0, ""},
    {PanelId::Statistics, statistics_setting::kEbN0, Metric::EbN0, ""},
    {PanelId::Statistics, statistics_setting::kLinkMargin, Metric::LinkMargin, ""},
    {PanelId::Statistics, statistics_setting::kBerPreViterbi, Metric::BitErrorRatio, "pre_viterbi"},
    {PanelId::Statistics, statistics_setting::kBerPostViterbi, Metric::BitErrorRatio, "post_viterbi"},
    {PanelId::Statistics, statistics_setting::kBerPreRs, Metric::BitErrorRatio, "pre_rs"},
    {PanelId::Statistics, statistics_setting::kBerPreLdpc, Metric::BitErrorRatio, "pre_ldpc"},
    {PanelId::Statistics, statistics_setting::kBerPostLdpc, Metric::BitErrorRatio, "post_ldpc"},
    {PanelId::Statistics, statistics_setting::kBerPostBch, Metric::BitErrorRatio, "post_bch"},
    {PanelId::Statistics, statistics_setting::kAgc, Metric::Agc, ""},
};

// Prometheus wants base units: what one of the panels' units is in them.
struct BaseUnit {
    std::string_view unit;
    double factor;
};
constexpr BaseUnit kBaseUnits[] = {
    {"", 1},            // counts, codes and ratios
    {"dB", 1},
    {"dBmV", 1},        // no base unit for a level in dB; the metric's name says dBmV
    {"Bd", 1},
    {"kHz", 1000},
    {"bit/s", 1 / 8.0}, // bytes per second
};

// The figure a shown value gives: its flag or its number in base units; none
// for a marker, a text without a number or a unit without a row above (a
// new unit shows as a missing series in the tests, never as a wrong figure).
std::optional<double> Figure(const FieldValue& value) {
    const ShownValue& shown = value.shown;
    if (shown.marker) return std::nullopt;
    if (shown.flag) return *shown.flag ? 1.0 : 0.0;
    if (!shown.number) return std::nullopt;
    for (const BaseUnit& base : kBaseUnits) {
        if (base.unit == value.unit) return *shown.number * base.factor;
    }
    return std::nullopt;
}

bool HeldByAnother(int error) { return error == EBUSY || error == EWOULDBLOCK; }

}  // namespace

ModuleLine::ModuleLine(std::wstring portText) : m_portText(std::move(portText)) {
    // A refusal is taken at the first exchange as well (Read): no opening
    // waits for one.
    m_app.m_awaitRefusalAtOpening = false;
}

ModuleReading ModuleLine::Read() {
    ModuleReading reading;
    if (m_app.OpenComPort(PortNameToOpen(m_portText)) != 0) {
        m_info.reset();
        // A local port locked by another program, or a terminal server that
        // turns us away because another client has the device.
        reading.portBusy = HeldByAnother(m_app.m_openErrno) || AnotherClientHasTheDevice(m_app.m_lineFault);
        if (!reading.portBusy) reading.failure = HVX_E_PORT_CLOSED;
        return reading;
    }
    reading.failure = ReadProperties();
    if (!reading.failure) reading.failure = ReadValues(reading.samples);
    // A terminal server may refuse only after the opening, at the first
    // exchange: the device is busy then, not the module silent.
    const bool taken = reading.failure && AnotherClientHasTheDevice(m_app.m_lineFault);
    m_app.CloseComPort();
    if (reading.failure) {
        // Perhaps another module by now: its properties are read again.
        m_info.reset();
        reading.samples.clear();
        if (taken) {
            reading.portBusy = true;
            reading.failure.reset();
        }
        return reading;
    }
    reading.up = true;
    reading.samples.insert(reading.samples.begin(), *m_info);
    return reading;
}

std::optional<HvxResult> ModuleLine::ReadProperties() {
    if (m_info) return std::nullopt;
    CollectingView view;
    m_app.m_operatingMode = MODE_NORMAL;
    Panel(PanelId::Device).read(m_app, view);
    if (view.failure) return view.failure;
    Sample info{Metric::ModuleInfo, {}, 1};
    for (const InfoField& field : kInfoFields) {
        const FieldValue* value = view.Value(PanelId::Device, field.setting);
        info.labels.push_back({field.label, value ? ToUtf8(value->shown.text) : std::string()});
    }
    m_info = std::move(info);
    return std::nullopt;
}

std::optional<HvxResult> ModuleLine::ReadValues(std::vector<Sample>& samples) {
    CollectingView view;
    m_app.m_operatingMode = MODE_NORMAL;
    for (const PanelId panel : {PanelId::Status, PanelId::Statistics}) {
        Panel(panel).read(m_app, view);
        if (view.failure) return view.failure;
    }
    Sample modulation{Metric::ModulationInfo, {}, 1};
    bool modulationShown = false;
    for (const SeriesRow& row : kSeriesRows) {
        const FieldValue* value = view.Value(row.panel, row.setting);
        if (value == nullptr) continue;
        if (row.metric == Metric::ModulationInfo) {
            // The series stands for a detected modulation; its labels are the
            // panel's texts, markers included.
            if (row.setting == status_setting::kModulation) modulationShown = !value->shown.marker;
            modulation.labels.push_back({row.label, ToUtf8(value->shown.text)});
            continue;
        }
        if (const std::optional<double> figure = Figure(*value)) {
            Sample sample{row.metric, {}, *figure};
            if (row.metric == Metric::BitErrorRatio) sample.labels.push_back({"stage", row.label});
            samples.push_back(std::move(sample));
        }
    }
    if (modulationShown) samples.push_back(std::move(modulation));
    return std::nullopt;
}

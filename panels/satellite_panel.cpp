// Category 0x94 "Satellite information". The state read first decides which
// of the other eleven fields show their value and which show "-"; all twelve
// settings are read whatever the state.
#include <optional>

#include "display/number_text.h"
#include "display/satellite_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

constexpr std::uint32_t kSatelliteInformation = category::kSatellite;
constexpr int kStateField = id::kSatelliteState;

// Settings 2 to 12 in order: the field, whether the state lets its value
// through, and its text (setting 10 needs the modulation system, setting 9).
struct SatelliteField {
    int control;
    bool (*shown)(std::uint32_t state);
    std::wstring (*text)(std::uint32_t value, std::uint32_t modulationSystem);
};

constexpr SatelliteField kSatelliteFields[] = {
    {id::kTransportStreamId, SatelliteShowsTransportStreamId,
     [](std::uint32_t v, std::uint32_t) { return DecimalText(static_cast<std::int32_t>(v)); }},
    {id::kNetworkId, SatelliteShowsNetworkId,
     [](std::uint32_t v, std::uint32_t) { return DecimalText(static_cast<std::int32_t>(v)); }},
    {id::kSatelliteFrequency, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return SatelliteFrequencyText(v); }},
    {id::kOrbitalPosition, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return OrbitalPositionText(v); }},
    {id::kWestEastFlag, SatelliteShowsDescriptor, [](std::uint32_t v,
        std::uint32_t) { return WestEastText(v); }},
    {id::kPolarization, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return PolarizationText(v); }},
    {id::kSatelliteRollOff, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return SatelliteRollOffText(v); }},
    {id::kModulationSystem, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return ModulationSystemText(v); }},
    {id::kModulationType, SatelliteShowsDescriptor, ModulationTypeText},
    {id::kSatelliteSymbolRate, SatelliteShowsDescriptor,
     [](std::uint32_t v, std::uint32_t) { return SatelliteSymbolRateText(v); }},
    {id::kInnerFec, SatelliteShowsDescriptor, [](std::uint32_t v,
        std::uint32_t) { return InnerFecText(v); }},
};

}  // namespace

void ResetSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const bool normal = app.m_operatingMode == MODE_NORMAL;
    view.SetValueText(kStateField, L"");
    for (const SatelliteField& field : kSatelliteFields) {
        view.SetValueText(field.control, L"");
    }
    view.EnableButton(id::kSatelliteReadButton, normal);
    view.EnableField(kStateField, normal);
    for (const SatelliteField& field : kSatelliteFields) {
        view.EnableField(field.control, normal);
    }
    view.PumpPendingMessages();
}

void ReadSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ResetSatelliteInfoPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    std::uint32_t state = 0;
    if (!panel_io::Read(view, kSatelliteInformation, satellite_setting::kState, state)) {
        return;
    }
    if (const std::optional<std::wstring> text = SatelliteStateText(state)) {
        view.SetValueText(kStateField, *text);
    }
    view.PumpPendingMessages();

    // The other eleven run back to back, without pumping in between.
    std::uint32_t setting = satellite_setting::kTransportStreamId;
    std::uint32_t modulationSystem = 0;
    for (const SatelliteField& field : kSatelliteFields) {
        std::uint32_t value = 0;
        if (!panel_io::Read(view, kSatelliteInformation, setting, value)) {
            return;
        }
        if (setting == satellite_setting::kModulationSystem) {
            modulationSystem = value;
        }
        view.SetValueText(field.control,
                          field.shown(state) ? field.text(value, modulationSystem) : L"-");
        ++setting;
    }
}

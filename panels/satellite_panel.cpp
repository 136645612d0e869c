// Category 0x94 "Satellite information". The state read first decides which
// of the other eleven fields show their value and which show "-"; all twelve
// settings are read whatever the state.
#include "display/satellite_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"

namespace {

using namespace satellite_setting;

// Whether the state lets the field's value through.
bool Shown(const FieldRow& field, std::uint32_t state) {
    switch (field.setting) {
    case kTransportStreamId:
        return SatelliteShowsTransportStreamId(state);
    case kNetworkId:
        return SatelliteShowsNetworkId(state);
    default:
        return SatelliteShowsDescriptor(state);
    }
}

}  // namespace

void ResetSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    panel_io::ResetReadOnlyPanel(view, Panel(PanelId::Satellite), app.m_operatingMode);
}

void ReadSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    const PanelTable& panel = Panel(PanelId::Satellite);
    ResetSatelliteInfoPanel(app, view);
    if (app.m_operatingMode != MODE_NORMAL) {
        return;
    }
    const FieldRow& stateField = Row(PanelId::Satellite, kState);
    std::uint32_t state = 0;
    if (!panel_io::Read(view, panel.category, kState, state)) {
        return;
    }
    // A state outside the known ones leaves the field empty.
    if (SatelliteStateText(state)) {
        panel_io::Put(view, panel, stateField, state);
    }
    view.PumpPendingMessages();

    // The other eleven run back to back, without pumping in between.
    std::uint32_t modulationSystem = 0;
    for (const FieldRow& field : panel.fields) {
        if (&field == &stateField) {
            continue;
        }
        std::uint32_t value = 0;
        if (!panel_io::Read(view, panel.category, field.setting, value)) {
            return;
        }
        if (field.setting == kModulationSystem) {
            modulationSystem = value;
        }
        if (Shown(field, state)) {
            panel_io::Put(view, panel, field, value, modulationSystem);
        } else {
            view.ShowValue({field.control, panel.category, field.setting, value, Marker(L"-"), field.unit});
        }
    }
}

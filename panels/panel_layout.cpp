#include "panels/panel_layout.h"

#include <array>
#include <vector>

#include "resources/control_ids.h"
#include "resources/dialog_templates.h"

namespace id = control_id;

namespace {

struct FieldNumbers {
    int control;
    int writeButton;
};

struct PanelNumbers {
    int groupBox;
    int readButton;
    std::vector<FieldNumbers> fields;
};

const std::array<PanelNumbers, 6> kPanels = {{
    {id::kDeviceGroup, id::kDeviceReadButton, {{id::kFpgaVersion, 0}, {id::kFirmwareVersion, 0},
        {id::kSerialNumber, 0}, {id::kModuleType, 0}, {id::kHardwareRevision, 0},
        {id::kBootloaderVersion, 0},
                  {id::kProductionDate, 0}, {id::kI2cAddress, id::kI2cAddressWrite}}},
    {id::kConfigGroup, id::kConfigReadButton, {{id::kVolatileSettings, id::kVolatileSettingsWrite},
        {id::kFlashWrites, 0}}},
    {id::kSettingsGroup, id::kSettingsReadButton, {{id::kFrequency, id::kFrequencyWrite},
        {id::kLnbEnable, id::kLnbEnableWrite}, {id::kLnbVoltage, id::kLnbVoltageWrite},
        {id::kLnbTone, id::kLnbToneWrite}, {id::kInputStream, id::kInputStreamWrite},
                  {id::kTunerMode, id::kTunerModeWrite}, {id::kSymbolRate, id::kSymbolRateWrite},
                      {id::kTunerBandwidth, id::kTunerBandwidthWrite}}},
    {id::kStatusGroup, id::kStatusReadButton, {{id::kLocked, 0}, {id::kStatusFrequency, 0},
        {id::kStatusBandwidth, 0}, {id::kModulation, 0}, {id::kCodeRate, 0}, {id::kRollOff, 0},
                  {id::kFrameLength, 0}, {id::kPilots, 0}, {id::kSpectrumInversion, 0},
                      {id::kStatusSymbolRate, 0}, {id::kBitrate, 0}}},
    {id::kStatisticsGroup, id::kStatisticsReadButton, {{id::kPowerLevel, 0}, {id::kSnr, 0},
        {id::kMer, 0}, {id::kEsN0, 0}, {id::kEbN0, 0}, {id::kLinkMargin, 0},
                  {id::kBerPreViterbi, 0}, {id::kBerPostViterbi, 0}, {id::kBerPreRs, 0},
                      {id::kBerPreLdpc, 0}, {id::kBerPostLdpc, 0}, {id::kBerPostBch, 0},
                  {id::kAgc, 0}}},
    {id::kSatelliteGroup, id::kSatelliteReadButton, {{id::kSatelliteState, 0},
        {id::kTransportStreamId, 0}, {id::kNetworkId, 0}, {id::kSatelliteFrequency, 0},
        {id::kOrbitalPosition, 0}, {id::kWestEastFlag, 0},
                  {id::kPolarization, 0}, {id::kSatelliteRollOff, 0}, {id::kModulationSystem, 0},
                      {id::kModulationType, 0}, {id::kSatelliteSymbolRate, 0}, {id::kInnerFec, 0}}},
}};

struct Tables {
    std::array<std::vector<PanelField>, 6> fields;
    std::array<PanelLayout, 6> layouts;
};

Tables BuildTables() {
    Tables tables{};
    const DialogTemplate* dialog = FindDialogTemplate(kMainDialog);
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        const PanelNumbers& panel = kPanels[i];
        for (const FieldNumbers& field : panel.fields) {
            tables.fields[i].push_back(
                {field.control, dialog ? LabelOf(*dialog, field.control) : std::string_view{},
                 field.writeButton});
        }
        const ControlTemplate* group = dialog ? FindControl(*dialog, panel.groupBox) : nullptr;
        tables.layouts[i] = {panel.groupBox, group ? group->text : std::string_view{},
                             panel.readButton, tables.fields[i]};
    }
    return tables;
}

}  // namespace

std::span<const PanelLayout> PanelLayouts() {
    static const Tables tables = BuildTables();
    return tables.layouts;
}

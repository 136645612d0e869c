#include "panels/panel_table.h"

#include <array>

#include "display/number_text.h"
#include "display/satellite_text.h"
#include "display/statistics_text.h"
#include "display/status_text.h"
#include "panels/panel_flows.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"
#include "resources/dialog_templates.h"

namespace {

namespace id = control_id;

std::uint32_t Low(std::uint64_t raw) { return static_cast<std::uint32_t>(raw); }
std::int32_t Signed(std::uint64_t raw) { return static_cast<std::int32_t>(Low(raw)); }

// Display rules, as FieldRow::show takes them.
ShownValue ShortVersion(std::uint64_t raw, std::uint64_t) { return Named(ShortVersionText(Signed(raw))); }
ShownValue FirmwareVersion(std::uint64_t raw, std::uint64_t) { return Named(VersionText(Signed(raw), 10)); }
ShownValue HardwareVersion(std::uint64_t raw, std::uint64_t) { return Named(VersionText(Signed(raw), 100)); }
ShownValue Grouped(std::uint64_t raw, std::uint64_t) { return GroupedUnsignedValue(Low(raw)); }
ShownValue TypeLabel(std::uint64_t raw, std::uint64_t subtype) {
    return Named(TypeLabelText(Low(raw), Low(subtype)));
}
ShownValue ProductionDate(std::uint64_t raw, std::uint64_t) { return Named(ProductionDateText(Low(raw))); }
ShownValue HexByte(std::uint64_t raw, std::uint64_t) { return HexByteValue(Low(raw)); }
ShownValue Decimal(std::uint64_t raw, std::uint64_t) { return DecimalValue(Low(raw)); }
ShownValue Unsigned(std::uint64_t raw, std::uint64_t) { return UnsignedValue(Low(raw)); }

// A rule of one 32-bit value.
template <ShownValue (*Rule)(std::uint32_t)>
ShownValue Of(std::uint64_t raw, std::uint64_t) { return Rule(Low(raw)); }

ShownValue BitErrorRatio(std::uint64_t raw, std::uint64_t) { return BitErrorRatioValue(raw, false); }
ShownValue PreLdpcRatio(std::uint64_t raw, std::uint64_t) { return BitErrorRatioValue(raw, true); }

ShownValue SatelliteState(std::uint64_t raw, std::uint64_t) {
    return Named(SatelliteStateText(Low(raw)).value_or(L""));
}
ShownValue WestEast(std::uint64_t raw, std::uint64_t) { return Named(WestEastText(Low(raw))); }
ShownValue ModulationSystem(std::uint64_t raw, std::uint64_t) { return Named(ModulationSystemText(Low(raw))); }
ShownValue ModulationType(std::uint64_t raw, std::uint64_t system) {
    return ModulationTypeValue(Low(raw), Low(system));
}

using namespace device_setting;

constexpr FieldRow kDeviceFields[] = {
    {"fpga_version", kFpgaVersion, id::kFpgaVersion, 0, ShortVersion, ""},
    {"firmware_version", kFirmwareVersion, id::kFirmwareVersion, 0, FirmwareVersion, ""},
    {"serial_number", kSerialNumber, id::kSerialNumber, 0, Grouped, ""},
    {"type", kType, id::kModuleType, 0, TypeLabel, ""},
    {"hardware_revision", kHardwareRevision, id::kHardwareRevision, 0, HardwareVersion, ""},
    {"bootloader_version", kBootloaderVersion, id::kBootloaderVersion, 0, ShortVersion, ""},
    {"production_date", kProductionDate, id::kProductionDate, 0, ProductionDate, ""},
    {"i2c_address", kI2cAddress, id::kI2cAddress, id::kI2cAddressWrite, HexByte, ""},
};

constexpr FieldRow kConfigFields[] = {
    {"volatile_settings", config_setting::kVolatileStorage, id::kVolatileSettings,
     id::kVolatileSettingsWrite, Decimal, ""},
    {"flash_writes", config_setting::kFlashWrites, id::kFlashWrites, 0, Decimal, ""},
};

constexpr FieldRow kSettingsFields[] = {
    {"frequency", receiver_setting::kFrequency, id::kFrequency, id::kFrequencyWrite, Unsigned, "kHz"},
    {"lnb_enable", receiver_setting::kLnbEnable, id::kLnbEnable, id::kLnbEnableWrite, Decimal, ""},
    {"lnb_voltage", receiver_setting::kLnbVoltage, id::kLnbVoltage, id::kLnbVoltageWrite, Decimal, ""},
    {"lnb_tone", receiver_setting::kLnbTone, id::kLnbTone, id::kLnbToneWrite, Decimal, ""},
    {"input_stream", receiver_setting::kInputStream, id::kInputStream, id::kInputStreamWrite, Decimal, ""},
    {"tuner_mode", receiver_setting::kTunerMode, id::kTunerMode, id::kTunerModeWrite, Decimal, ""},
    {"symbol_rate", receiver_setting::kSymbolRate, id::kSymbolRate, id::kSymbolRateWrite, Decimal, "Bd"},
    {"tuner_bandwidth", receiver_setting::kTunerBandwidth, id::kTunerBandwidth,
     id::kTunerBandwidthWrite, Decimal, "MHz"},
};

constexpr FieldRow kStatusFields[] = {
    {"locked", status_setting::kLocked, id::kLocked, 0, Of<LockedValue>, ""},
    {"frequency", status_setting::kFrequency, id::kStatusFrequency, 0, Of<StatusFrequencyValue>, "kHz"},
    {"bandwidth", status_setting::kBandwidth, id::kStatusBandwidth, 0, Of<StatusBandwidthValue>, "Hz"},
    {"modulation", status_setting::kModulation, id::kModulation, 0, Of<ModulationValue>, ""},
    {"code_rate", status_setting::kCodeRate, id::kCodeRate, 0, Of<CodeRateValue>, ""},
    {"roll_off", status_setting::kRollOff, id::kRollOff, 0, Of<RollOffPercentValue>, "%"},
    {"frame_length", status_setting::kFrameLength, id::kFrameLength, 0, Of<FrameLengthValue>, ""},
    {"pilots", status_setting::kPilots, id::kPilots, 0, Of<PilotsValue>, ""},
    {"spectrum_inversion", status_setting::kSpectrumInversion, id::kSpectrumInversion, 0,
     Of<SpectrumInversionValue>, ""},
    {"symbol_rate", status_setting::kSymbolRate, id::kStatusSymbolRate, 0, Of<StatusSymbolRateValue>, "Bd"},
    {"bitrate", status_setting::kBitrate, id::kBitrate, 0, Of<BitrateValue>, "bit/s"},
};

constexpr FieldRow kStatisticsFields[] = {
    {"power_level", statistics_setting::kPowerLevel, id::kPowerLevel, 0, Of<PowerLevelValue>, "dBmV"},
    {"snr", statistics_setting::kSnr, id::kSnr, 0, Of<SignalRatioValue>, "dB"},
    {"mer", statistics_setting::kMer, id::kMer, 0, Of<SignalRatioValue>, "dB"},
    {"es_n0", statistics_setting::kEsN0, id::kEsN0, 0, Of<SignalRatioValue>, "dB"},
    {"eb_n0", statistics_setting::kEbN0, id::kEbN0, 0, Of<MarginValue>, "dB"},
    {"link_margin", statistics_setting::kLinkMargin, id::kLinkMargin, 0, Of<MarginValue>, "dB"},
    {"ber_pre_viterbi", statistics_setting::kBerPreViterbi, id::kBerPreViterbi, 0, BitErrorRatio, ""},
    {"ber_post_viterbi", statistics_setting::kBerPostViterbi, id::kBerPostViterbi, 0, BitErrorRatio, ""},
    {"ber_pre_rs", statistics_setting::kBerPreRs, id::kBerPreRs, 0, BitErrorRatio, ""},
    {"ber_pre_ldpc", statistics_setting::kBerPreLdpc, id::kBerPreLdpc, 0, PreLdpcRatio, ""},
    {"ber_post_ldpc", statistics_setting::kBerPostLdpc, id::kBerPostLdpc, 0, BitErrorRatio, ""},
    {"ber_post_bch", statistics_setting::kBerPostBch, id::kBerPostBch, 0, BitErrorRatio, ""},
    {"agc", statistics_setting::kAgc, id::kAgc, 0, Decimal, ""},
};

constexpr FieldRow kSatelliteFields[] = {
    {"state", satellite_setting::kState, id::kSatelliteState, 0, SatelliteState, ""},
    {"transport_stream_id", satellite_setting::kTransportStreamId, id::kTransportStreamId, 0, Decimal, ""},
    {"network_id", satellite_setting::kNetworkId, id::kNetworkId, 0, Decimal, ""},
    {"frequency", satellite_setting::kFrequency, id::kSatelliteFrequency, 0, Of<SatelliteFrequencyValue>,
     "GHz"},
    {"orbital_position", satellite_setting::kOrbitalPosition, id::kOrbitalPosition, 0,
     Of<OrbitalPositionValue>, "deg"},
    {"west_east", satellite_setting::kWestEastFlag, id::kWestEastFlag, 0, WestEast, ""},
    {"polarization", satellite_setting::kPolarization, id::kPolarization, 0, Of<PolarizationValue>, ""},
    {"roll_off", satellite_setting::kRollOff, id::kSatelliteRollOff, 0, Of<SatelliteRollOffValue>, "%"},
    {"modulation_system", satellite_setting::kModulationSystem, id::kModulationSystem, 0, ModulationSystem,
     ""},
    {"modulation_type", satellite_setting::kModulationType, id::kModulationType, 0, ModulationType, ""},
    {"symbol_rate", satellite_setting::kSymbolRate, id::kSatelliteSymbolRate, 0,
     Of<SatelliteSymbolRateValue>, "MBd"},
    {"inner_fec", satellite_setting::kInnerFec, id::kInnerFec, 0, Of<InnerFecValue>, ""},
};

// In PanelId order, the order RefreshAll reads them.
constexpr std::array<PanelTable, 6> kPanels = {{
    {"device", category::kDeviceProperties, id::kDeviceGroup, id::kDeviceReadButton, true,
     kDeviceFields, ReadDevicePropertiesPanel},
    {"config", category::kConfiguration, id::kConfigGroup, id::kConfigReadButton, true, kConfigFields,
     ReadConfigurationPanel},
    {"settings", category::kReceiverSettings, id::kSettingsGroup, id::kSettingsReadButton, false,
     kSettingsFields, ReadReceiverSettingsPanel},
    {"status", category::kReceiverStatus, id::kStatusGroup, id::kStatusReadButton, false, kStatusFields,
     ReadReceiverStatusPanel},
    {"statistics", category::kStatistics, id::kStatisticsGroup, id::kStatisticsReadButton, false,
     kStatisticsFields, ReadStatisticsPanel},
    {"satellite", category::kSatellite, id::kSatelliteGroup, id::kSatelliteReadButton, false,
     kSatelliteFields, ReadSatelliteInfoPanel},
}};

const DialogTemplate& MainDialog() { return *FindDialogTemplate(kMainDialog); }

}  // namespace

std::span<const PanelTable> PanelTables() { return kPanels; }

const PanelTable& Panel(PanelId id) { return kPanels[static_cast<std::size_t>(id)]; }

const FieldRow& Row(PanelId id, std::uint32_t setting) { return *FindFieldRow(Panel(id), setting); }

const PanelTable* FindPanelTable(std::string_view name) {
    for (const PanelTable& panel : kPanels) {
        if (panel.name == name) {
            return &panel;
        }
    }
    return nullptr;
}

const FieldRow* FindFieldRow(int control, const PanelTable** panel) {
    for (const PanelTable& table : kPanels) {
        for (const FieldRow& field : table.fields) {
            if (field.control == control || (field.writeButton != 0 && field.writeButton == control)) {
                if (panel != nullptr) {
                    *panel = &table;
                }
                return &field;
            }
        }
    }
    return nullptr;
}

const FieldRow* FindFieldRow(const PanelTable& panel, std::uint32_t setting) {
    for (const FieldRow& field : panel.fields) {
        if (field.setting == setting) {
            return &field;
        }
    }
    return nullptr;
}

bool PanelReadInMode(const PanelTable& panel, int operatingMode) {
    return operatingMode == MODE_NORMAL || (operatingMode == MODE_FIRMWARE_UPGRADE && panel.readInUpgradeMode);
}

std::string_view PanelCaption(const PanelTable& panel) {
    const ControlTemplate* group = FindControl(MainDialog(), panel.groupBox);
    std::string_view caption = group != nullptr ? group->text : std::string_view{};
    const std::size_t first = caption.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : caption.substr(first);
}

std::string_view FieldLabel(const FieldRow& field) { return LabelOf(MainDialog(), field.control); }

std::string_view FieldName(const FieldRow& field) {
    std::string_view name = FieldLabel(field);
    if (const std::size_t dot = name.find(". "); dot != std::string_view::npos) {
        name.remove_prefix(dot + 2);
    }
    if (name.ends_with(':')) {
        name.remove_suffix(1);
    }
    return name;
}

FieldValue ShowFieldValue(const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
                          std::uint64_t context) {
    return {field.control, panel.category, field.setting, raw, field.show(raw, context), field.unit};
}

#include "resources/dialog_templates.h"

#include "resources/control_ids.h"

#include <algorithm>
#include <array>

namespace {

using namespace control_id;
using K = ControlKind;
using A = TextAlign;
using S = FieldState;

constexpr ControlTemplate Group(int number, std::string_view caption, int x, int y, int w, int h)
{
    return {number, K::GroupBox, caption, x, y, w, h, A::Left, S::None, 0, kNoNumber};
}
constexpr ControlTemplate Label(std::string_view text, int x, int y, int w, int h, int buddy)
{
    return {kNoNumber, K::Label, text, x, y, w, h, A::Left, S::None, 0, buddy};
}
constexpr ControlTemplate Legend(std::string_view text, int x, int y, int w, int h, int buddy)
{
    return {kNoNumber, K::Legend, text, x, y, w, h, A::Left, S::None, 0, buddy};
}
constexpr ControlTemplate Field(int number, int x, int y, int w, int h, FieldState state)
{
    return {number, K::ValueField, {}, x, y, w, h, A::Right, state, 0, kNoNumber};
}
constexpr ControlTemplate ReadButton(int number, int x, int y)
{
    return {number, K::ReadButton, {}, x, y, 14, 12, A::Center, S::None, kRefreshIcon, kNoNumber};
}
constexpr ControlTemplate WriteButton(int number, int x, int y)
{
    return {number, K::WriteButton, {}, x, y, 14, 12, A::Center, S::None, kPencilIcon, kNoNumber};
}
constexpr ControlTemplate TextButton(int number, std::string_view text, int x, int y, int w, int h)
{
    return {number, K::TextButton, text, x, y, w, h, A::Center, S::None, 0, kNoNumber};
}

// Main window. Controls are listed by group; the tab order is kept separately.
constexpr std::array kMainControls = {
    // Communication port
    Group(kNoNumber, "       Communication port", 7, 10, 577, 30),
    ReadButton(kPortRefreshButton, 11, 8),
    Label("COM port:", 13, 25, 34, 8, kPortBox),
    ControlTemplate{kPortBox, K::ComboBox, {}, 53, 23, 47, 12, A::Left, S::Writable, 0, kNoNumber},
    Label("Status:", 113, 25, 24, 8, kStatusField),
    // The status field is the one value field with left-aligned text.
    ControlTemplate{kStatusField, K::ValueField, {}, 143, 23, 430, 12, A::Left, S::ReadOnly, 0, kNoNumber},

    // Logo, outside any group, and the device picture
    ControlTemplate{kLogo, K::Picture, "Quarnex", 599, 10, 104, 37, A::Left, S::None, kLogoPicture, kNoNumber},
    Group(kNoNumber, "Device picture", 7, 251, 200, 94),
    ControlTemplate{kDevicePicture, K::Picture, "HVX-5170", 15, 267, 180, 73, A::Left, S::None, kModulePicture, kNoNumber},

    // Cat 0x01 - Device properties
    Group(kDeviceGroup, "       Cat 0x01 - Device properties", 7, 50, 133, 197),
    ReadButton(kDeviceReadButton, 11, 48),
    Label("1. FPGA version:", 13, 66, 55, 8, kFpgaVersion),
    Field(kFpgaVersion, 85, 64, 30, 12, S::ReadOnly),
    Label("3. Firmware version:", 13, 82, 67, 8, kFirmwareVersion),
    Field(kFirmwareVersion, 85, 81, 30, 12, S::ReadOnly),
    Label("4. S/N:", 13, 99, 24, 8, kSerialNumber),
    Field(kSerialNumber, 47, 98, 68, 12, S::ReadOnly),
    Label("5. Type:", 13, 116, 28, 8, kModuleType),
    Field(kModuleType, 47, 115, 68, 12, S::ReadOnly),
    Label("6. Hardware revision:", 13, 134, 70, 8, kHardwareRevision),
    Field(kHardwareRevision, 85, 132, 30, 12, S::ReadOnly),
    Label("7. Bootloader version:", 13, 151, 72, 8, kBootloaderVersion),
    Field(kBootloaderVersion, 86, 149, 30, 12, S::ReadOnly),
    Label("8. Production date:", 13, 168, 63, 8, kProductionDate),
    Field(kProductionDate, 79, 166, 36, 12, S::ReadOnly),
    Label("9. I2C address:", 13, 184, 51, 8, kI2cAddress),
    Field(kI2cAddress, 79, 183, 36, 12, S::Writable),
    WriteButton(kI2cAddressWrite, 119, 183),
    Legend("See manual for options", 24, 198, 106, 8, kI2cAddress),

    // Cat 0x90 - Receiver settings
    Group(kSettingsGroup, "       Cat 0x90 - Receiver settings", 150, 50, 134, 197),
    ReadButton(kSettingsReadButton, 154, 48),
    Label("3. Frequency:", 157, 66, 46, 8, kFrequency),
    Field(kFrequency, 210, 64, 49, 12, S::Writable),
    WriteButton(kFrequencyWrite, 262, 64),
    Label("9. LNB enable:", 157, 83, 48, 8, kLnbEnable),
    Field(kLnbEnable, 228, 81, 30, 12, S::Writable),
    WriteButton(kLnbEnableWrite, 262, 81),
    Legend("0 = Disabled; 1 = Enabled", 164, 96, 114, 8, kLnbEnable),
    Label("10. LNB voltage:", 157, 109, 54, 8, kLnbVoltage),
    Field(kLnbVoltage, 227, 108, 30, 12, S::Writable),
    WriteButton(kLnbVoltageWrite, 261, 108),
    Legend("0 = 13V; 1 = 14V", 164, 121, 68, 8, kLnbVoltage),
    Legend("2 = 18V; 3 = 19V", 164, 131, 70, 8, kLnbVoltage),
    Label("11. LNB 22kHz tone:", 157, 144, 66, 8, kLnbTone),
    Field(kLnbTone, 228, 143, 30, 12, S::Writable),
    WriteButton(kLnbToneWrite, 262, 143),
    Legend("0 = Disabled; 1 = Enabled", 164, 157, 93, 8, kLnbTone),
    Label("12. DVB-S2 ISI:", 157, 171, 52, 8, kInputStream),
    Field(kInputStream, 210, 169, 49, 12, S::Writable),
    WriteButton(kInputStreamWrite, 262, 169),
    Label("14. Tuner mode:", 157, 186, 57, 8, kTunerMode),
    Field(kTunerMode, 229, 185, 30, 12, S::Writable),
    WriteButton(kTunerModeWrite, 262, 185),
    Legend("0=Auto; 1=Set Bandwidth", 164, 198, 115, 9, kTunerMode),
    Legend("2=Man DVB-S; 3= Man DVB-S2/X", 164, 206, 115, 9, kTunerMode),
    Label("5. Symbol Rate:", 157, 220, 68, 8, kSymbolRate),
    Field(kSymbolRate, 210, 217, 49, 12, S::Writable),
    WriteButton(kSymbolRateWrite, 263, 217),
    Label("15. Tuner Bandwidth:", 157, 236, 72, 9, kTunerBandwidth),
    Field(kTunerBandwidth, 230, 233, 29, 12, S::Writable),
    WriteButton(kTunerBandwidthWrite, 263, 233),

    // Cat 0x91 - Receiver status
    Group(kStatusGroup, "       Cat 0x91 - Receiver status", 294, 49, 130, 198),
    ReadButton(kStatusReadButton, 299, 47),
    Label("1. Locked:", 302, 66, 34, 8, kLocked),
    Field(kLocked, 373, 64, 42, 12, S::ReadOnly),
    Label("2. Freq:", 302, 82, 27, 8, kStatusFrequency),
    Field(kStatusFrequency, 357, 80, 58, 12, S::ReadOnly),
    Label("3. BW:", 302, 99, 23, 8, kStatusBandwidth),
    Field(kStatusBandwidth, 357, 97, 58, 12, S::ReadOnly),
    Label("4. ModType:", 301, 116, 42, 8, kModulation),
    Field(kModulation, 357, 114, 58, 12, S::ReadOnly),
    Label("5. Code rate:", 301, 133, 44, 8, kCodeRate),
    Field(kCodeRate, 373, 130, 42, 12, S::ReadOnly),
    Label("6. Roll-off:", 302, 150, 36, 8, kRollOff),
    Field(kRollOff, 373, 147, 42, 12, S::ReadOnly),
    Label("7. Frame length:", 301, 166, 54, 8, kFrameLength),
    Field(kFrameLength, 373, 164, 42, 12, S::ReadOnly),
    Label("8. Pilots", 302, 182, 26, 8, kPilots),
    Field(kPilots, 373, 180, 42, 12, S::ReadOnly),
    Label("9. Spectrum inv.:", 302, 198, 56, 8, kSpectrumInversion),
    Field(kSpectrumInversion, 373, 196, 42, 12, S::ReadOnly),
    Label("10. SymRate:", 301, 215, 45, 8, kStatusSymbolRate),
    Field(kStatusSymbolRate, 357, 213, 58, 12, S::ReadOnly),
    Label("11. Bitrate:", 301, 232, 38, 8, kBitrate),
    Field(kBitrate, 357, 230, 58, 12, S::ReadOnly),

    // Cat 0x92 - Receiver statistics
    Group(kStatisticsGroup, "       Cat 0x92 - Receiver statistics", 434, 49, 128, 228),
    ReadButton(kStatisticsReadButton, 439, 47),
    Label("1. Power-level:", 442, 66, 50, 8, kPowerLevel),
    Field(kPowerLevel, 512, 64, 42, 12, S::ReadOnly),
    Label("2. SNR:", 443, 82, 26, 8, kSnr),
    Field(kSnr, 512, 80, 42, 12, S::ReadOnly),
    Label("3. MER:", 443, 99, 26, 8, kMer),
    Field(kMer, 512, 97, 42, 12, S::ReadOnly),
    Label("4. Es/N0:", 443, 116, 31, 8, kEsN0),
    Field(kEsN0, 512, 114, 42, 12, S::ReadOnly),
    Label("5. Eb/N0:", 443, 133, 32, 8, kEbN0),
    Field(kEbN0, 512, 130, 42, 12, S::ReadOnly),
    Label("6. Link margin:", 443, 149, 48, 8, kLinkMargin),
    Field(kLinkMargin, 512, 147, 42, 12, S::ReadOnly),
    Label("7. BER pre-Viterbi:", 443, 166, 60, 8, kBerPreViterbi),
    Field(kBerPreViterbi, 512, 164, 42, 12, S::ReadOnly),
    Label("8. BER post-Vit:", 443, 183, 52, 8, kBerPostViterbi),
    Field(kBerPostViterbi, 512, 180, 42, 12, S::ReadOnly),
    Label("9. BER pre-RS:", 443, 200, 49, 8, kBerPreRs),
    Field(kBerPreRs, 512, 197, 42, 12, S::ReadOnly),
    Label("10. BER pre-LDPC:", 442, 216, 61, 8, kBerPreLdpc),
    Field(kBerPreLdpc, 512, 213, 42, 12, S::ReadOnly),
    Label("11. BER post-LDPC:", 442, 232, 64, 8, kBerPostLdpc),
    Field(kBerPostLdpc, 512, 229, 42, 12, S::ReadOnly),
    Label("12. BER post-BCH:", 442, 248, 61, 8, kBerPostBch),
    Field(kBerPostBch, 512, 246, 42, 12, S::ReadOnly),
    Label("13. AGC", 442, 263, 27, 8, kAgc),
    Field(kAgc, 512, 261, 42, 12, S::ReadOnly),

    // Cat 0x94 - Satellite Information
    Group(kSatelliteGroup, "       Cat 0x94 - Satellite Information", 573, 49, 130, 217),
    ReadButton(kSatelliteReadButton, 578, 47),
    Label("1. State:", 581, 66, 30, 8, kSatelliteState),
    Field(kSatelliteState, 635, 64, 58, 12, S::ReadOnly),
    Label("2. TS-ID:", 582, 82, 30, 8, kTransportStreamId),
    Field(kTransportStreamId, 651, 80, 42, 12, S::ReadOnly),
    Label("3. Network ID:", 582, 99, 48, 8, kNetworkId),
    Field(kNetworkId, 651, 97, 42, 12, S::ReadOnly),
    Label("4. Frequency:", 582, 116, 46, 8, kSatelliteFrequency),
    Field(kSatelliteFrequency, 635, 113, 58, 12, S::ReadOnly),
    Label("5. Orbital Position:", 582, 133, 60, 8, kOrbitalPosition),
    Field(kOrbitalPosition, 651, 130, 42, 12, S::ReadOnly),
    Label("6. West East Flag:", 582, 149, 60, 8, kWestEastFlag),
    Field(kWestEastFlag, 651, 147, 42, 12, S::ReadOnly),
    Label("7. Polarization:", 582, 166, 49, 8, kPolarization),
    Field(kPolarization, 651, 164, 42, 12, S::ReadOnly),
    Label("8. Roll-off:", 582, 183, 36, 8, kSatelliteRollOff),
    Field(kSatelliteRollOff, 651, 180, 42, 12, S::ReadOnly),
    Label("9. Mod. system:", 582, 200, 53, 8, kModulationSystem),
    Field(kModulationSystem, 651, 197, 42, 12, S::ReadOnly),
    Label("10. Mod. type:", 581, 216, 49, 8, kModulationType),
    Field(kModulationType, 651, 213, 42, 12, S::ReadOnly),
    Label("11. Symbol rate:", 581, 232, 54, 8, kSatelliteSymbolRate),
    Field(kSatelliteSymbolRate, 651, 229, 42, 12, S::ReadOnly),
    Label("12. FEC inner:", 581, 248, 47, 8, kInnerFec),
    Field(kInnerFec, 651, 246, 42, 12, S::ReadOnly),

    // Cat 0x02 - Overall configuration
    Group(kConfigGroup, "       Cat 0x02 - Overall configuration", 218, 272, 206, 73),
    ReadButton(kConfigReadButton, 222, 269),
    Label("3. Volatile settings:", 228, 285, 62, 8, kVolatileSettings),
    Field(kVolatileSettings, 369, 283, 30, 12, S::Writable),
    WriteButton(kVolatileSettingsWrite, 403, 283),
    Legend("0 = Settings non-volatile; 1 = Settings volatile", 236, 299, 148, 8, kVolatileSettings),
    Label("4. Persist all settings:", 228, 314, 70, 8, kStoreInFlashButton),
    TextButton(kStoreInFlashButton, "Store in FLASH", 330, 312, 68, 12),
    Label("5. Number of writes to flash memory:", 228, 330, 120, 8, kFlashWrites),
    Field(kFlashWrites, 368, 328, 30, 12, S::ReadOnly),

    // Cat 0x85 - Firmware upgrade (no read button)
    Group(kUpgradeGroup, "Cat 0x85 - Firmware upgrade type 2 device", 434, 281, 269, 64),
    Label("1. Mode:", 444, 294, 30, 8, kModeField),
    Field(kModeField, 482, 292, 73, 12, S::ReadOnly),
    ControlTemplate{kSelectFirmwareButton, K::IconTextButton, "Select", 440, 310, 38, 12, A::Center, S::None, kFolderIcon,
                    kNoNumber},
    Field(kFirmwareFileField, 482, 310, 213, 12, S::ReadOnly),
    TextButton(kUpgradeButton, "Upgrade", 628, 327, 68, 12),
};

constexpr std::array kMainTabOrder = {
    kStatusField, kFpgaVersion, kDeviceReadButton, kDevicePicture, kLogo, kPortRefreshButton,
    kPortBox, kSettingsReadButton, kFirmwareVersion, kSerialNumber, kModuleType,
    kProductionDate, kTunerModeWrite, kFrequency, kFrequencyWrite, kLnbEnable, kLnbEnableWrite,
    kLnbTone, kLnbToneWrite, kLnbVoltage, kLnbVoltageWrite, kModulation, kStatusFrequency,
    kBerPreViterbi, kBerPostLdpc, kBerPostViterbi, kBerPostBch, kBerPreRs, kSnr, kMer,
    kPowerLevel, kFrameLength, kPilots, kSpectrumInversion, kCodeRate, kLocked,
    kStatusSymbolRate, kFlashWrites, kStatusReadButton, kStoreInFlashButton,
    kSelectFirmwareButton, kFirmwareFileField, kModeField, kUpgradeButton, kI2cAddress,
    kI2cAddressWrite, kVolatileSettings, kVolatileSettingsWrite, kHardwareRevision,
    kBootloaderVersion, kConfigReadButton, kStatusBandwidth, kRollOff, kBitrate,
    kStatisticsReadButton, kEsN0, kEbN0, kLinkMargin, kBerPreLdpc, kSatelliteReadButton,
    kPolarization, kSatelliteSymbolRate, kSatelliteRollOff, kInnerFec, kModulationSystem,
    kTransportStreamId, kNetworkId, kSatelliteState, kSatelliteFrequency, kOrbitalPosition,
    kWestEastFlag, kModulationType, kTunerMode, kSymbolRate, kSymbolRateWrite, kInputStream,
    kInputStreamWrite, kTunerBandwidth, kTunerBandwidthWrite, kAgc,
};

// About box, in template order.
constexpr std::array kAboutControls = {
    ControlTemplate{kNoNumber, K::Icon, {}, 14, 14, 20, 20, A::Left, S::None, kProgramIcon, kNoNumber},
    ControlTemplate{kAboutProgramName, K::Label, "Hvx5170BUtil", 40, 15, 114, 8, A::Left, S::None, 0, kNoNumber},
    Label("Utility to view the status and control the", 40, 30, 147, 8, kNoNumber),
    Label("parameters of the HVX-5170B", 40, 40, 147, 8, kNoNumber),
    Label("Linux edition, built with Qt 6", 40, 55, 147, 8, kNoNumber),
    ControlTemplate{kAboutOk, K::DefaultButton, "OK", 170, 77, 50, 14, A::Center, S::None, 0, kNoNumber},
};

constexpr std::array kAboutTabOrder = {kAboutOk};

constexpr DialogTemplate kMain{
    kMainDialog, "HVX-5170B Utility - View Status and Control Parameters", 710, 353, "MS Shell Dlg", 8,
    true, false, false, true, kProgramIcon, kMainControls, kMainTabOrder,
};

constexpr DialogTemplate kAbout{
    kAboutDialog, "About Hvx5170BUtil", 227, 98, "MS Shell Dlg", 8,
    false, false, false, false, kProgramIcon, kAboutControls, kAboutTabOrder,
};

} // namespace

const DialogTemplate* FindDialogTemplate(int number)
{
    switch (number) {
    case kMainDialog:
        return &kMain;
    case kAboutDialog:
        return &kAbout;
    default:
        return nullptr;
    }
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int number)
{
    if (number == kNoNumber)
        return nullptr;
    const auto it = std::ranges::find(dialog.controls, number, &ControlTemplate::number);
    return it == dialog.controls.end() ? nullptr : &*it;
}

std::string_view LabelOf(const DialogTemplate& dialog, int number)
{
    if (number == kNoNumber)
        return {};
    for (const ControlTemplate& c : dialog.controls) {
        if (c.kind == ControlKind::Label && c.buddy == number)
            return c.text;
    }
    return {};
}

std::string_view LoadResourceString(int number)
{
    return number == kAboutMenuString ? std::string_view{"&About Hvx5170BUtil..."} : std::string_view{};
}

bool IsTabStop(const ControlTemplate& control)
{
    return control.number != kNoNumber && control.kind != ControlKind::GroupBox &&
           control.kind != ControlKind::Label;
}

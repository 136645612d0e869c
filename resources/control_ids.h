// The numbers of the main dialog's and the About box's controls, named once.
// The templates (dialog_templates.cpp), the panel tables and every front end
// name a control by these; the numbers themselves appear nowhere else.
// They are plain ints so that the template tables can hold them as they are.
#pragma once

namespace control_id {

// Communication port
inline constexpr int kPortRefreshButton = 1099;
inline constexpr int kPortBox = 1100;
inline constexpr int kStatusField = 1001;

// Pictures
inline constexpr int kLogo = 1094;
inline constexpr int kDevicePicture = 1093;

// Cat 0x01 - Device properties
inline constexpr int kDeviceGroup = 1031;
inline constexpr int kDeviceReadButton = 1007;
inline constexpr int kFpgaVersion = 1005;
inline constexpr int kFirmwareVersion = 1006;
inline constexpr int kSerialNumber = 1010;
inline constexpr int kModuleType = 1011;
inline constexpr int kHardwareRevision = 1026;
inline constexpr int kBootloaderVersion = 1075;
inline constexpr int kProductionDate = 1012;
inline constexpr int kI2cAddress = 1027;
inline constexpr int kI2cAddressWrite = 1038;

// Cat 0x90 - Receiver settings
inline constexpr int kSettingsGroup = 1040;
inline constexpr int kSettingsReadButton = 1008;
inline constexpr int kFrequency = 1018;
inline constexpr int kFrequencyWrite = 1021;
inline constexpr int kLnbEnable = 1035;
inline constexpr int kLnbEnableWrite = 1036;
inline constexpr int kLnbVoltage = 1043;
inline constexpr int kLnbVoltageWrite = 1044;
inline constexpr int kLnbTone = 1039;
inline constexpr int kLnbToneWrite = 1042;
inline constexpr int kInputStream = 1045;
inline constexpr int kInputStreamWrite = 1047;
inline constexpr int kTunerMode = 1013;
inline constexpr int kTunerModeWrite = 1014;
inline constexpr int kSymbolRate = 1022;
inline constexpr int kSymbolRateWrite = 1023;
inline constexpr int kTunerBandwidth = 1024;
inline constexpr int kTunerBandwidthWrite = 1025;

// Cat 0x91 - Receiver status
inline constexpr int kStatusGroup = 1041;
inline constexpr int kStatusReadButton = 1009;
inline constexpr int kLocked = 1067;
inline constexpr int kStatusFrequency = 1048;
inline constexpr int kStatusBandwidth = 1049;
inline constexpr int kModulation = 1046;
inline constexpr int kCodeRate = 1066;
inline constexpr int kRollOff = 1077;
inline constexpr int kFrameLength = 1063;
inline constexpr int kPilots = 1064;
inline constexpr int kSpectrumInversion = 1065;
inline constexpr int kStatusSymbolRate = 1068;
inline constexpr int kBitrate = 1078;

// Cat 0x92 - Receiver statistics
inline constexpr int kStatisticsGroup = 1050;
inline constexpr int kStatisticsReadButton = 1016;
inline constexpr int kPowerLevel = 1062;
inline constexpr int kSnr = 1060;
inline constexpr int kMer = 1061;
inline constexpr int kEsN0 = 1051;
inline constexpr int kEbN0 = 1079;
inline constexpr int kLinkMargin = 1080;
inline constexpr int kBerPreViterbi = 1055;
inline constexpr int kBerPostViterbi = 1057;
inline constexpr int kBerPreRs = 1059;
inline constexpr int kBerPreLdpc = 1081;
inline constexpr int kBerPostLdpc = 1056;
inline constexpr int kBerPostBch = 1058;
inline constexpr int kAgc = 1070;

// Cat 0x94 - Satellite Information
inline constexpr int kSatelliteGroup = 1052;
inline constexpr int kSatelliteReadButton = 1017;
inline constexpr int kSatelliteState = 1089;
inline constexpr int kTransportStreamId = 1087;
inline constexpr int kNetworkId = 1088;
inline constexpr int kSatelliteFrequency = 1090;
inline constexpr int kOrbitalPosition = 1091;
inline constexpr int kWestEastFlag = 1092;
inline constexpr int kPolarization = 1082;
inline constexpr int kSatelliteRollOff = 1084;
inline constexpr int kModulationSystem = 1086;
inline constexpr int kModulationType = 1095;
inline constexpr int kSatelliteSymbolRate = 1083;
inline constexpr int kInnerFec = 1085;

// Cat 0x02 - Overall configuration
inline constexpr int kConfigGroup = 1072;
inline constexpr int kConfigReadButton = 1076;
inline constexpr int kVolatileSettings = 1073;
inline constexpr int kVolatileSettingsWrite = 1074;
inline constexpr int kStoreInFlashButton = 1030;
inline constexpr int kFlashWrites = 1015;

// Cat 0x85 - Firmware upgrade
inline constexpr int kUpgradeGroup = 1069;
inline constexpr int kModeField = 1071;
inline constexpr int kSelectFirmwareButton = 1032;
inline constexpr int kFirmwareFileField = 1096;
inline constexpr int kUpgradeButton = 1097;

// About box
inline constexpr int kAboutProgramName = 1111;
inline constexpr int kAboutOk = 1;

}  // namespace control_id

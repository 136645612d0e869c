// The categories and settings the program addresses, named once beside the
// catalogue (catalogue.cpp) that describes them. Code names a category or a
// setting by these, never by its number.
#pragma once

#include <cstdint>

namespace category {

inline constexpr std::uint32_t kDeviceProperties = 0x01;
inline constexpr std::uint32_t kConfiguration = 0x02;
inline constexpr std::uint32_t kNetwork = 0x03;
inline constexpr std::uint32_t kUpgradeType1 = 0x80;      // firmware update type 1 (HVX-5130)
inline constexpr std::uint32_t kUpgradeType2 = 0x85;      // firmware upgrade type 2 (HVX-5170)
inline constexpr std::uint32_t kUpgradeType3 = 0x86;      // firmware upgrade type 3 (HVX-5150)
inline constexpr std::uint32_t kReceiverSettings = 0x90;
inline constexpr std::uint32_t kReceiverStatus = 0x91;
inline constexpr std::uint32_t kStatistics = 0x92;
inline constexpr std::uint32_t kSatellite = 0x94;

}  // namespace category

// Category 0x01 "Device properties".
namespace device_setting {
inline constexpr std::uint32_t kFpgaVersion = 1;
inline constexpr std::uint32_t kFirmwareVersion = 3;
inline constexpr std::uint32_t kSerialNumber = 4;
inline constexpr std::uint32_t kType = 5;
inline constexpr std::uint32_t kHardwareRevision = 6;
inline constexpr std::uint32_t kBootloaderVersion = 7;
inline constexpr std::uint32_t kProductionDate = 8;
inline constexpr std::uint32_t kI2cAddress = 9;
inline constexpr std::uint32_t kSubtype = 11;
inline constexpr std::uint32_t kBusy = 12;
}  // namespace device_setting

// Category 0x02 "Overall configuration".
namespace config_setting {
inline constexpr std::uint32_t kVolatileStorage = 3;
inline constexpr std::uint32_t kPersistAll = 4;
inline constexpr std::uint32_t kFlashWrites = 5;
}  // namespace config_setting

// Category 0x03 "Network settings".
namespace network_setting {
inline constexpr std::uint32_t kReboot = 5;
}  // namespace network_setting

// Category 0x80, firmware update type 1.
namespace type1_setting {
inline constexpr std::uint32_t kPartNumber = 1;
inline constexpr std::uint32_t kFilePart = 2;
inline constexpr std::uint32_t kUpdateDevice = 3;
inline constexpr std::uint32_t kAbort = 4;
inline constexpr std::uint32_t kProgress = 5;
inline constexpr std::uint32_t kError = 6;
inline constexpr std::uint32_t kNumberOfParts = 7;
inline constexpr std::uint32_t kPartSize = 8;
inline constexpr std::uint32_t kRemaining = 9;
}  // namespace type1_setting

// Category 0x85, firmware upgrade type 2.
namespace type2_setting {
inline constexpr std::uint32_t kMode = 1;
inline constexpr std::uint32_t kErase = 2;
inline constexpr std::uint32_t kProgrammingData = 3;
inline constexpr std::uint32_t kVerify = 4;
}  // namespace type2_setting

// Category 0x86, firmware upgrade type 3.
namespace type3_setting {
inline constexpr std::uint32_t kApplicationIndex = 1;
inline constexpr std::uint32_t kCommand = 2;
inline constexpr std::uint32_t kStatus = 3;
inline constexpr std::uint32_t kProgress = 4;
inline constexpr std::uint32_t kErrorReason = 5;
inline constexpr std::uint32_t kErrorInformation = 6;
inline constexpr std::uint32_t kTransmit = 7;
inline constexpr std::uint32_t kBufferAvailable = 8;
}  // namespace type3_setting

// Category 0x90 "Receiver settings".
namespace receiver_setting {
inline constexpr std::uint32_t kFrequency = 3;
inline constexpr std::uint32_t kSymbolRate = 5;
inline constexpr std::uint32_t kLnbEnable = 9;
inline constexpr std::uint32_t kLnbVoltage = 10;
inline constexpr std::uint32_t kLnbTone = 11;
inline constexpr std::uint32_t kInputStream = 12;
inline constexpr std::uint32_t kTunerMode = 14;
inline constexpr std::uint32_t kTunerBandwidth = 15;
}  // namespace receiver_setting

// Category 0x91 "Receiver status".
namespace status_setting {
inline constexpr std::uint32_t kLocked = 1;
inline constexpr std::uint32_t kFrequency = 2;
inline constexpr std::uint32_t kBandwidth = 3;
inline constexpr std::uint32_t kModulation = 4;
inline constexpr std::uint32_t kCodeRate = 5;
inline constexpr std::uint32_t kRollOff = 6;
inline constexpr std::uint32_t kFrameLength = 7;
inline constexpr std::uint32_t kPilots = 8;
inline constexpr std::uint32_t kSpectrumInversion = 9;
inline constexpr std::uint32_t kSymbolRate = 10;
inline constexpr std::uint32_t kBitrate = 11;
}  // namespace status_setting

// Category 0x92 "Receiver statistics".
namespace statistics_setting {
inline constexpr std::uint32_t kPowerLevel = 1;
inline constexpr std::uint32_t kSnr = 2;
inline constexpr std::uint32_t kMer = 3;
inline constexpr std::uint32_t kEsN0 = 4;
inline constexpr std::uint32_t kEbN0 = 5;
inline constexpr std::uint32_t kLinkMargin = 6;
inline constexpr std::uint32_t kBerPreViterbi = 7;
inline constexpr std::uint32_t kBerPostViterbi = 8;
inline constexpr std::uint32_t kBerPreRs = 9;
inline constexpr std::uint32_t kBerPreLdpc = 10;
inline constexpr std::uint32_t kBerPostLdpc = 11;
inline constexpr std::uint32_t kBerPostBch = 12;
inline constexpr std::uint32_t kAgc = 13;
}  // namespace statistics_setting

// Category 0x94 "Satellite information".
namespace satellite_setting {
inline constexpr std::uint32_t kState = 1;
inline constexpr std::uint32_t kTransportStreamId = 2;
inline constexpr std::uint32_t kNetworkId = 3;
inline constexpr std::uint32_t kFrequency = 4;
inline constexpr std::uint32_t kOrbitalPosition = 5;
inline constexpr std::uint32_t kWestEastFlag = 6;
inline constexpr std::uint32_t kPolarization = 7;
inline constexpr std::uint32_t kRollOff = 8;
inline constexpr std::uint32_t kModulationSystem = 9;
inline constexpr std::uint32_t kModulationType = 10;
inline constexpr std::uint32_t kSymbolRate = 11;
inline constexpr std::uint32_t kInnerFec = 12;
}  // namespace satellite_setting

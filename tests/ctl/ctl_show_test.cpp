// show and store: what the dialog shows, field for field.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/ctl/ctl_fixture.h"

namespace {

const char* const kStatusTextsOfAGoodCheck =
    "COM port opened successfully!\n"
    "Try to read mode (cat 1, setting 1) - Attempt 1\n"
    "OK\n";

const char* const kDevicePanel =
    "Cat 0x01 - Device properties\n"
    "1. FPGA version: v7\n"
    "3. Firmware version: v12.3\n"
    "4. S/N: 4.012.345\n"
    "5. Type: HVX-5170B\n"
    "6. Hardware revision: v1.1\n"
    "7. Bootloader version: v4\n"
    "8. Production date: 2022.12\n"
    "9. I2C address: 0x60\n";

const char* const kConfigurationPanel =
    "Cat 0x02 - Overall configuration\n"
    "3. Volatile settings: 0\n"
    "5. Number of writes to flash memory: 3\n";

const char* const kReceiverSettingsPanel =
    "Cat 0x90 - Receiver settings\n"
    "3. Frequency: 1150000\n"
    "9. LNB enable: 1\n"
    "10. LNB voltage: 2\n"
    "11. LNB 22kHz tone: 1\n"
    "12. DVB-S2 ISI: 0\n"
    "14. Tuner mode: 3\n"
    "5. Symbol Rate: 27500000\n"
    "15. Tuner Bandwidth:\n";

const char* const kReceiverStatusPanel =
    "Cat 0x91 - Receiver status\n"
    "1. Locked: TRUE\n"
    "2. Freq: 1.150.000\n"
    "3. BW: 33.000.000\n"
    "4. ModType: DVB-S2 8PSK\n"
    "5. Code rate: 3/4\n"
    "6. Roll-off: 20 %\n"
    "7. Frame length: NORMAL\n"
    "8. Pilots PILOTS\n"
    "9. Spectrum inv.: NORMAL\n"
    "10. SymRate: 27.500.000\n"
    "11. Bitrate: 61.117.647\n";

const char* const kStatisticsPanel =
    "Cat 0x92 - Receiver statistics\n"
    "1. Power-level: -35.20dBmV\n"
    "2. SNR: 12.30dB\n"
    "3. MER: 11.80dB\n"
    "4. Es/N0: 12.10dB\n"
    "5. Eb/N0: 8.60dB\n"
    "6. Link margin: 4.20dB\n"
    "7. BER pre-Viterbi: N/A\n"
    "8. BER post-Vit: N/A\n"
    "9. BER pre-RS: N/A\n"
    "10. BER pre-LDPC: 9.77e-04\n"
    "11. BER post-LDPC: 5.82e-11\n"
    "12. BER post-BCH: 0.00e+00\n"
    "13. AGC 23140\n";

const char* const kSatellitePanel =
    "Cat 0x94 - Satellite Information\n"
    "1. State: All valid\n"
    "2. TS-ID: 1051\n"
    "3. Network ID: 1\n"
    "4. Frequency: 11.75000 GHz\n"
    "5. Orbital Position: 19.2 deg\n"
    "6. West East Flag: East\n"
    "7. Polarization: linear - hor\n"
    "8. Roll-off: 20 %\n"
    "9. Mod. system: DVB-S2\n"
    "10. Mod. type: 8PSK\n"
    "11. Symbol rate: 27.5000 M\n"
    "12. FEC inner: 3/4\n";

TEST_F(CtlTest, ShowPrintsEveryPanelAsTheDialogShowsIt) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"show"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kStatusTextsOfAGoodCheck);
    EXPECT_EQ(r.out, std::string("Mode: Normal operation\n") + kDevicePanel + kConfigurationPanel +
                         kReceiverSettingsPanel + kReceiverStatusPanel + kStatisticsPanel +
                         kSatellitePanel);
}

TEST_F(CtlTest, ShowPrintsThePanelsAskedForInRefreshOrder) {
    Simulator sim(Dir());
    const ProcessResult r = Ctl(sim, {"show", "satellite", "config", "status"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, std::string("Mode: Normal operation\n") + kConfigurationPanel +
                         kReceiverStatusPanel + kSatellitePanel);
}

TEST_F(CtlTest, ShowInFirmwareUpgradeModeHasDevicePropertiesAndConfigurationOnly) {
    Simulator sim(Dir(), {"--mode", "1"});
    const ProcessResult r = Ctl(sim, {"show"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, kStatusTextsOfAGoodCheck);
    EXPECT_EQ(r.out,
              "Mode: Firmware upgrade\n"
              "Cat 0x01 - Device properties\n"
              "1. FPGA version:\n"
              "3. Firmware version:\n"
              "4. S/N: 4.012.345\n"
              "5. Type: HVX-5170B\n"
              "6. Hardware revision: v1.1\n"
              "7. Bootloader version: v4\n"
              "8. Production date: 2022.12\n"
              "9. I2C address: 0x60\n" +
                  std::string(kConfigurationPanel));
}

// A panel whose read fails ends there; the next panel follows; exit 1.
TEST_F(CtlTest, ShowGoesOnAfterAFailedPanelAndExitsOne) {
    Simulator sim(Dir(), {"--fault", "error@0x91:4"});
    const ProcessResult r = Ctl(sim, {"show", "status", "statistics"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, std::string(kStatusTextsOfAGoodCheck) +
                         "hvx5170ctl: the module refused the request (HVX_E_ERROR_REPLY)\n");
    EXPECT_EQ(r.out,
              "Mode: Normal operation\n"
              "Cat 0x91 - Receiver status\n"
              "1. Locked: TRUE\n"
              "2. Freq: 1.150.000\n"
              "3. BW: 33.000.000\n"
              "4. ModType:\n"
              "5. Code rate:\n"
              "6. Roll-off:\n"
              "7. Frame length:\n"
              "8. Pilots\n"
              "9. Spectrum inv.:\n"
              "10. SymRate:\n"
              "11. Bitrate:\n" +
                  std::string(kStatisticsPanel));
}

// After the type and mode reads of the check, only the panels asked for are
// read: a fault in another panel's setting is never met.
TEST_F(CtlTest, ShowReadsOnlyThePanelsAskedFor) {
    Simulator sim(Dir(), {"--fault", "error@0x91:4"});
    const ProcessResult r = Ctl(sim, {"show", "device"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, kStatusTextsOfAGoodCheck);
    EXPECT_EQ(r.out, std::string("Mode: Normal operation\n") + kDevicePanel);
    const std::vector<std::string> requests = sim.Requests();
    ASSERT_GE(requests.size(), 3u) << sim.Log();
    EXPECT_NE(requests[0].find("|.600105r"), std::string::npos) << sim.Log();   // type
    EXPECT_NE(requests[1].find("|.608501r"), std::string::npos) << sim.Log();   // mode
    for (std::size_t i = 2; i < requests.size(); ++i) {
        EXPECT_NE(requests[i].find("|.6001"), std::string::npos)
            << "only category 0x01 after the check:\n" << sim.Log();
    }
}

TEST_F(CtlTest, ShowWithNoDeviceShowsTheCheckAndNoPanel) {
    // A serial line where nobody answers.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);

    const ProcessResult r = RunCtl({"--port", slave, "show"}, ConfigHome());
    close(master);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "COM port opened successfully!\n"
              "Try to read mode (cat 1, setting 1) - Attempt 1\n"
              "Time out while reading mode - 1\n"
              "Try to read mode (cat 1, setting 1) - Attempt 2\n"
              "Time out while reading mode - 2\n"
              "Try to read mode (cat 1, setting 1) - Attempt 3\n"
              "Time out while reading mode - 3\n"
              "Cannot read data; No HVX-5170 connected?!\n");
}

// The dialog's words stay; the tool adds which module it found and which
// commands serve it.
TEST_F(CtlTest, ShowOfAnotherModuleFamilyFindsNoHvx5170) {
    for (const char* type : {"5150", "5130"}) {
        std::filesystem::create_directories(Dir() / type);
        Simulator sim(Dir() / type, {"--type", type});
        const ProcessResult r = Ctl(sim, {"show"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("COM port opened successfully!\n"
                                     "Try to read mode (cat 1, setting 1) - Attempt 1\n"
                                     "No HVX-5170 connected.\n"
                                     "hvx5170ctl: the module on this port is an HVX-") +
                             type +
                             ": show, like the dialog, serves the HVX-5170 only; get, get64, set, "
                             "monitor and upgrade serve this one too\n");
        // What it names does serve it.
        const ProcessResult get = Ctl(sim, {"get", "1", "5"});
        EXPECT_EQ(get.exitCode, 0) << get.err;
        EXPECT_EQ(get.out, std::string(type) + "\n");
    }
}

TEST_F(CtlTest, ShowOfAPortThatDoesNotOpen) {
    const ProcessResult r = RunCtl({"--port", (Dir() / "missing").string(), "show"}, ConfigHome());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Can't open COM port\n", 0), 0u) << r.err;
}

TEST_F(CtlTest, StorePersistsAndPrintsTheWriteCount) {
    Simulator sim(Dir(), {"--state", (Dir() / "flash").string()});
    const ProcessResult before = Ctl(sim, {"get", "0x02", "5"});
    ASSERT_EQ(before.exitCode, 0);
    const unsigned long writes = std::stoul(before.out);

    const ProcessResult r = Ctl(sim, {"store"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Settings stored in FLASH memory\n" + std::to_string(writes + 1) + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CtlTest, StoreWhoseWriteCountCannotBeReadExitsOne) {
    // The persist write is request 1, the count read request 2.
    Simulator sim(Dir(), {"--fault", "no-reply@2"});
    const ProcessResult r = Ctl(sim, {"store"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "Settings stored in FLASH memory\n");
    EXPECT_EQ(r.err,
              "hvx5170ctl: no answer from the module; check that it is powered and cabled to this "
              "port (HVX_E_RX_FAILED)\n");
}

}  // namespace

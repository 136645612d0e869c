/*
 * Tests the firmware upgrade, which leads a module through one of three update types. Each row of
 * the Upgrade table scripts a whole conversation in log order: requests with their replies,
 * pauses, file reads and progress reports. Shared builders supply the preparation and the file
 * parts, and the row adds the ending or the failure it is about. Scripts are computed from the
 * same bytes that the fake serves to the read callback, so fake.file must be set before the script
 * is built. A row passes only if both the result and the log match.
 */
#include "protocol/hvx_handler.h"
#include "tests/protocol/fake_transport.h"
#include "tests/protocol/module_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace hvx::test;

// i * 7 repeats every 256 bytes, which alone would make all 1024-byte parts alike. Adding i / 1024
// shifts each part by one (byte 0 is 0, byte 1024 is 1), so a part sent twice or out of order
// shows up in the log.
std::string FileOf(std::size_t size)
{
    std::string file;
    for (std::size_t i = 0; i < size; ++i) {
        file += static_cast<char>((i * 7 + i / 1024) & 0xFF);
    }
    return file;
}

// Steps of part k (from 1) of `file` for an update type.
Script PartSteps(std::uint32_t type, const std::string& file, std::size_t part, bool packed)
{
    // Rounds up: 1024 bytes are one part, 1025 are two and 3000 are three.
    const std::size_t parts = (file.size() + 1023) / 1024;
    // substr stops at the end of the file, so the last part may be shorter: 952 bytes for part 3
    // of 3000.
    const std::string bytes = file.substr((part - 1) * 1024, 1024);
    const std::string encoded = packed ? Packed(bytes) : HexText(bytes);
    const auto k = static_cast<std::uint32_t>(part);
    Script steps{FileRead(static_cast<std::uint32_t>(bytes.size()))};
    if (type == 1) {
        // Only type 1 pauses between reading a part and sending it. In all three types the part
        // number k goes out with the block.
        steps = steps + Script{Pause(5), Block(0x80, 2, k, encoded, 2)};
    } else if (type == 2) {
        steps.push_back(Block(0x85, 3, k, encoded, 0));
    } else {
        steps.push_back(Block(0x86, 7, k, encoded, 0));
    }
    // The report follows the block but counts only the parts before it, so the first part reports
    // 0 and the second of three reports 100 * 1 / 3 = 33. The sending stage therefore never
    // reports 100.
    steps.push_back(Progress(1, static_cast<std::int32_t>(100 * (part - 1) / parts)));
    return steps;
}

Script AllParts(std::uint32_t type, const std::string& file, bool packed)
{
    Script steps;
    for (std::size_t part = 1; part <= (file.size() + 1023) / 1024; ++part) {
        steps = steps + PartSteps(type, file, part, packed);
    }
    return steps;
}

// After the version is read, the module is told the number of parts, the part size and the size of
// the last part, in this order. For 1025 bytes these are 2, 1024 and 1; for 1024 bytes they are 1,
// 1024 and 1024, so a full last part is not given as 0.
Script Type1Preparation(std::uint32_t version, std::int32_t parts, std::int32_t lastPart)
{
    return {Progress(0, 0),      Read(0x01, 5, 4, 5130), Read(0x01, 3, 4, version), Progress(0, 20),
            Write(0x80, 4, 1, 1), Progress(0, 40),        Write(0x80, 7, 2, static_cast<std::uint64_t>(parts)),
            Progress(0, 60),      Write(0x80, 8, 2, 1024), Progress(0, 80),
            Write(0x80, 9, 2, static_cast<std::uint64_t>(lastPart)), Progress(0, 100)};
}

// The shortest way through: (0x01, 12) reads 0 at once, so there is no waiting. The reports from
// 20 to 100 then follow each other with no request in between.
Script Type2Preparation()
{
    return {Progress(0, 0), Read(0x01, 5, 4, 5170), Read(0x01, 7, 1, 3), Read(0x85, 1, 1, 1), Write(0x85, 2, 1, 1),
            Read(0x01, 12, 1, 0), Progress(0, 20), Progress(0, 40), Progress(0, 60), Progress(0, 80),
            Progress(0, 100)};
}

// Writes 0 to (0x86, 2); the later stages are started by writing 1, 2 and 3 to the same setting.
Script Type3Preparation()
{
    return {Progress(0, 0), Read(0x01, 5, 4, 5150), Progress(0, 20), Write(0x86, 2, 1, 0),
            Progress(0, 40), Progress(0, 60),        Progress(0, 80),  Progress(0, 100)};
}

// The first stage passed in a single poll: status 2 ends it, and the percentage is still read and
// reported once. Rows about the later stages start from here.
Script Type3Programmed()
{
    return {Write(0x86, 2, 1, 1), Progress(2, 0), Pause(300), Read(0x86, 3, 1, 2), Read(0x86, 4, 1, 100),
            Progress(2, 100)};
}

struct UpgradeCase {
    const char* name;
    std::uint32_t updateType;
    std::int32_t fileSize;
    // Number of the part, counted from 1, whose file read fails; 0 lets every read succeed.
    std::size_t failAtPart;
    // A function and not a finished script, because the expected blocks depend on the file, which
    // exists only once the test body runs.
    std::function<Script(const std::string& file)> script;
    HvxResult expected;
};

class Upgrade : public testing::TestWithParam<UpgradeCase> {};

TEST_P(Upgrade, DrivesTheModuleThroughItsSequence)
{
    const UpgradeCase& c = GetParam();
    FakeTransport fake;
    // Larger sizes only try the limit on the number of parts. No file is built for them, so their
    // rows must end before the first part is read.
    if (c.fileSize <= 4096) {
        fake.file = FileOf(static_cast<std::size_t>(c.fileSize));
    }
    fake.failAtPart = c.failAtPart;
    fake.Expect(c.script(fake.file));
    EXPECT_EQ(HvxUpgradeFirmware(c.fileSize, c.updateType, &FakeTransport::ReadFile, &FakeTransport::Progress),
              c.expected);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

// One part more than 16 bits can number: 65536 parts of 1024 bytes. The product, 67108864, still
// fits the signed 32-bit file size.
constexpr std::int32_t kPartsBeyond16Bits = 65536 * 1024;

INSTANTIATE_TEST_SUITE_P(
    Firmware, Upgrade,
    testing::Values(
        UpgradeCase{"Type1Version14PacksAndReboots", 1, 1025, 0,
                    [](const std::string& file) {
                        // From version 14 the blocks are packed and a reboot ends the upgrade.
                        // Each polling round reads (0x80, 6) for an error and then (0x80, 5) for
                        // progress, until that reaches 100. A failed progress read costs a pause
                        // of 1 and another round, while a failed error read does not even stop the
                        // round. Progress is reported as a signed byte, so 0xC8 (200) arrives as
                        // 200 - 256 = -56 and polling goes on.
                        return Type1Preparation(14, 2, 1) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0),
                                      Read(0x80, 6, 1, 0), Read(0x80, 5, 1, 60), Progress(2, 60),
                                      Read(0x80, 6, 1, 0), ReadFails(0x80, 5), Pause(1),
                                      Read(0x80, 6, 1, 0), Read(0x80, 5, 1, 0xC8), Progress(2, -56),
                                      // a busy Error read that carries no error
                                      Step{"tx " + Printable(Frame("608006r0000")), Frame("608006B000000")},
                                      ReadFails(0x80, 5), Pause(1),
                                      ReadFails(0x80, 6), Read(0x80, 5, 1, 100), Progress(2, 100),
                                      Progress(3, 100), Reboot()};
                    },
                    HVX_OK},
        UpgradeCase{"Type1Version13SendsHexWithoutReboot", 1, 1024, 0,
                    [](const std::string& file) {
                        // One version lower, the same steps carry plain hex text, and the sequence
                        // ends at the final report without a reboot.
                        return Type1Preparation(13, 1, 1024) + AllParts(1, file, false) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0), Read(0x80, 6, 1, 0),
                                      Read(0x80, 5, 1, 100), Progress(2, 100), Progress(3, 100)};
                    },
                    HVX_OK},
        UpgradeCase{"Type1ModuleError", 1, 1024, 0,
                    [](const std::string& file) {
                        // A nonzero error value ends the polling before progress is read, and
                        // neither the final report nor the reboot follows.
                        return Type1Preparation(14, 1, 1024) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0), Read(0x80, 6, 1, 3)};
                    },
                    HVX_E_UPG_FAILED},
        // The Error read's result is not looked at, its value is: a busy or a
        // full-length error reply carries the module's Error value.
        UpgradeCase{"Type1BusyReplyCarryingAnError", 1, 1024, 0,
                    [](const std::string& file) {
                        return Type1Preparation(14, 1, 1024) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0),
                                      Step{"tx " + Printable(Frame("608006r0000")), Frame("608006B000005")}};
                    },
                    HVX_E_UPG_FAILED},
        UpgradeCase{"Type1ErrorReplyCarryingAnError", 1, 1024, 0,
                    [](const std::string& file) {
                        return Type1Preparation(14, 1, 1024) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0),
                                      Step{"tx " + Printable(Frame("608006r0000")), Frame("608006E000002")}};
                    },
                    HVX_E_UPG_FAILED},
        UpgradeCase{"Type1ShortErrorReplyIsNoError", 1, 1024, 0,
                    [](const std::string& file) {
                        // This error reply ends after the sub-index and has no value digits, so
                        // there is no error value to act on and the round goes on to the progress
                        // read.
                        return Type1Preparation(14, 1, 1024) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0),
                                      Step{"tx " + Printable(Frame("608006r0000")), Frame("608006E0000")},
                                      Read(0x80, 5, 1, 100), Progress(2, 100), Progress(3, 100), Reboot()};
                    },
                    HVX_OK},
        // A poll whose request cannot be sent ends at once, as the other polls do.
        UpgradeCase{"Type1PollCannotSend", 1, 1024, 0,
                    [](const std::string& file) {
                        return Type1Preparation(14, 1, 1024) + AllParts(1, file, true) +
                               Script{Write(0x80, 3, 1, 1), Progress(2, 0),
                                      Step{"tx " + Printable(Frame("608006r0000")), std::nullopt,
                                           HVX_E_TX_FAILED}};
                    },
                    HVX_E_TX_FAILED},
        UpgradeCase{"Type1ReadCallbackFailsAtPart3", 1, 3000, 3,
                    [](const std::string& file) {
                        // The third read is logged but fails, so its block is not sent and its
                        // progress is not reported.
                        return Type1Preparation(14, 3, 952) + PartSteps(1, file, 1, true) +
                               PartSteps(1, file, 2, true) + Script{FileRead(952)};
                    },
                    HVX_E_UPG_FILE_ERROR},
        UpgradeCase{"Type1TooManyPartsStopsAtNumberOfParts", 1, kPartsBeyond16Bits, 0,
                    [](const std::string&) {
                        // Type 1 does not refuse the size at the start. It runs until the number
                        // of parts has to be written, and 65536 does not fit the 2 bytes of (0x80,
                        // 7), so that write is not sent and its error is returned.
                        return Script{Progress(0, 0), Read(0x01, 5, 4, 5130), Read(0x01, 3, 4, 14),
                                      Progress(0, 20), Write(0x80, 4, 1, 1), Progress(0, 40)};
                    },
                    kHvxValueTooWide},
        UpgradeCase{"Type1TypeReadFails", 1, 1024, 0,
                    [](const std::string&) { return Script{Progress(0, 0), ReadFails(0x01, 5)}; },
                    HVX_E_RX_FAILED},
        UpgradeCase{"Type1BlockRefused", 1, 1024, 0,
                    [](const std::string& file) {
                        Script steps = Type1Preparation(14, 1, 1024) + PartSteps(1, file, 1, true);
                        // Must come first: with the report gone, the last step is the block, whose
                        // reply is replaced next.
                        steps.pop_back();   // no progress after the refused block
                        steps.back().reply = Frame(Header(0x80, 2, 'E', 1));
                        return steps;
                    },
                    HVX_E_ERROR_REPLY},
        UpgradeCase{"Type2WaitsForTheErasure", 2, 1025, 0,
                    [](const std::string& file) {
                        // A busy reply, the value 1 and a missing reply are treated alike: pause
                        // for 1 and ask again. Only a 0 that was really read lets the sequence go
                        // on. Type 2 ends with the final report and no reboot.
                        return Script{Progress(0, 0), Read(0x01, 5, 4, 5170), Read(0x01, 7, 1, 3),
                                      Read(0x85, 1, 1, 1), Write(0x85, 2, 1, 1), ReadBusy(0x01, 12, 1), Pause(1),
                                      Read(0x01, 12, 1, 1), Pause(1), ReadFails(0x01, 12), Pause(1),
                                      Read(0x01, 12, 1, 0), Progress(0, 20), Progress(0, 40), Progress(0, 60),
                                      Progress(0, 80), Progress(0, 100)} +
                               AllParts(2, file, true) +
                               Script{Progress(2, 0), Read(0x85, 4, 1, 1), Progress(3, 100)};
                    },
                    HVX_OK},
        UpgradeCase{"Type2NotInUpgradeMode", 2, 1024, 0,
                    [](const std::string&) {
                        // (0x85, 1) must read 1; with 0 the upgrade stops before it writes
                        // anything to the module.
                        return Script{Progress(0, 0), Read(0x01, 5, 4, 5170), Read(0x01, 7, 1, 3),
                                      Read(0x85, 1, 1, 0)};
                    },
                    HVX_E_INVALID_MODE},
        UpgradeCase{"Type2BootloaderReadFails", 2, 1024, 0,
                    [](const std::string&) {
                        return Script{Progress(0, 0), Read(0x01, 5, 4, 5170), ReadFails(0x01, 7, HVX_E_TIME_OUT)};
                    },
                    HVX_E_TIME_OUT},
        UpgradeCase{"Type2VerifyFails", 2, 1024, 0,
                    [](const std::string& file) {
                        // After the last part, (0x85, 4) is read once, and 0 means the check
                        // failed. There is no second attempt and no final report.
                        return Type2Preparation() + AllParts(2, file, true) +
                               Script{Progress(2, 0), Read(0x85, 4, 1, 0)};
                    },
                    HVX_E_UPG_VERIFY_FAILED},
        UpgradeCase{"Type2TooManyPartsRefusedUnsent", 2, kPartsBeyond16Bits, 0,
                    [](const std::string&) { return Script{}; }, HVX_E_INVALID_PARAMETER},
        UpgradeCase{"Type2LastNumberablePartIsAccepted", 2, 65535 * 1024, 0,
                    [](const std::string&) { return Script{Progress(0, 0), ReadFails(0x01, 5)}; },
                    HVX_E_RX_FAILED},
        UpgradeCase{"Type3PollsThroughEveryStage", 3, 1024, 0,
                    [](const std::string& file) {
                        // Each stage is started by a write to (0x86, 2), and each poll of (0x86,
                        // 3) waits 300 first. Status 1, 3 and 5 keep their stage going, while 2, 4
                        // and 6 end it. Failed, timed-out and busy polls are simply repeated. The
                        // percentage is read in the first stage only, and a failure there at
                        // status 2 costs a pause of 1 but does not hold up the next stage.
                        return Type3Preparation() + AllParts(3, file, true) +
                               Script{Write(0x86, 2, 1, 1), Progress(2, 0),
                                      Pause(300), Read(0x86, 3, 1, 1), Read(0x86, 4, 1, 40), Progress(2, 40),
                                      Pause(300), ReadFails(0x86, 3),
                                      Pause(300), Read(0x86, 3, 1, 2), ReadFails(0x86, 4), Pause(1),
                                      Write(0x86, 2, 1, 2),
                                      Pause(300), Read(0x86, 3, 1, 3), Pause(300), ReadFails(0x86, 3, HVX_E_TIME_OUT),
                                      Pause(300), Read(0x86, 3, 1, 4),
                                      Write(0x86, 2, 1, 3),
                                      Pause(300), Read(0x86, 3, 1, 5), Pause(300), ReadBusy(0x86, 3, 1),
                                      Pause(300), Read(0x86, 3, 1, 6),
                                      Progress(3, 100), Reboot()};
                    },
                    HVX_OK},
        UpgradeCase{"Type3Status7WhileProgramming", 3, 1024, 0,
                    [](const std::string& file) {
                        // Status 7 ends any stage. In the first one, (0x86, 5) and (0x86, 6) are
                        // also read before the call returns; their values do not change the
                        // result.
                        return Type3Preparation() + AllParts(3, file, true) +
                               Script{Write(0x86, 2, 1, 1), Progress(2, 0), Pause(300), Read(0x86, 3, 1, 7),
                                      Read(0x86, 5, 2, 0x12), Read(0x86, 6, 4, 0x34)};
                    },
                    HVX_E_UPG_FAILED},
        UpgradeCase{"Type3Status7WhileVerifying", 3, 1024, 0,
                    [](const std::string& file) {
                        // The same status in the second stage gives the verify error, without the
                        // two extra reads.
                        return Type3Preparation() + AllParts(3, file, true) + Type3Programmed() +
                               Script{Write(0x86, 2, 1, 2), Pause(300), Read(0x86, 3, 1, 7)};
                    },
                    HVX_E_UPG_VERIFY_FAILED},
        UpgradeCase{"Type3Status7InTheLastStage", 3, 1024, 0,
                    [](const std::string& file) {
                        // In the last stage it is again the general upgrade error, also without
                        // the extra reads.
                        return Type3Preparation() + AllParts(3, file, true) + Type3Programmed() +
                               Script{Write(0x86, 2, 1, 2), Pause(300), Read(0x86, 3, 1, 4), Write(0x86, 2, 1, 3),
                                      Pause(300), Read(0x86, 3, 1, 7)};
                    },
                    HVX_E_UPG_FAILED},
        UpgradeCase{"Type3TooManyPartsRefusedUnsent", 3, kPartsBeyond16Bits, 0,
                    [](const std::string&) { return Script{}; }, HVX_E_INVALID_PARAMETER},
        UpgradeCase{"UpdateType4", 4, 1024, 0, [](const std::string&) { return Script{}; },
                    HVX_E_INVALID_PARAMETER},
        UpgradeCase{"UpdateType0", 0, 1024, 0, [](const std::string&) { return Script{}; },
                    HVX_E_INVALID_PARAMETER}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Firmware, NeedsATransport)
{
    FakeTransport fake;
    // An empty registration reports the transmit error, the first one checked. The log stays empty
    // throughout, so not even the opening progress report is made.
    HvxRegisterTransport(HvxTransport{});
    EXPECT_EQ(HvxUpgradeFirmware(1024, 1, &FakeTransport::ReadFile, &FakeTransport::Progress),
              HVX_E_TXFUNC_NULL_PNTR);
    // Starts from a complete registration, so that the receive function is the only thing lacking.
    HvxTransport receiveless = fake.Registration();
    receiveless.receive = nullptr;
    HvxRegisterTransport(receiveless);
    EXPECT_EQ(HvxUpgradeFirmware(1024, 1, &FakeTransport::ReadFile, &FakeTransport::Progress),
              HVX_E_RXFUNC_NULL_PNTR);
    EXPECT_TRUE(fake.Log().empty());
}

TEST(Firmware, YieldsAroundEveryFileReadAndAfterEveryReport)
{
    FakeTransport fake;
    fake.logYields = true;
    fake.file = FileOf(10);
    // Type 2 has no pause between file read and block, so part[1] is the block, whose log entry is
    // needed below.
    const Script part = PartSteps(2, fake.file, 1, true);
    fake.Expect(Type2Preparation() + part + Script{Progress(2, 0), Read(0x85, 4, 1, 1), Progress(3, 100)});
    ASSERT_EQ(HvxUpgradeFirmware(10, 2, &FakeTransport::ReadFile, &FakeTransport::Progress), HVX_OK);
    const std::vector<std::string>& log = fake.Log();
    const auto read = std::find(log.begin(), log.end(), "read 10");
    // The window compared below starts one entry before the read, so the read must not be the
    // first entry.
    ASSERT_NE(read, log.begin());
    // The window ends before read + 10, so it may end exactly at the end of the log. Only these 11
    // entries are compared, since the script itself holds no yields and would not match the whole
    // log.
    ASSERT_LE(read + 10, log.end());
    // Before the read, after it, after the encoding; then the block's exchange
    // with its own four; then the report and one after it.
    const std::vector<std::string> expected = {"yield", "read 10", "yield", "yield",
                                               "yield", "yield",   part[1].entry, "yield",
                                               "yield", "progress 1 0", "yield"};
    EXPECT_EQ(std::vector<std::string>(read - 1, read + 10), expected);
}

}  // namespace

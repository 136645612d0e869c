// Every line fault of the simulator against a read, a write, a block write and
// a whole upgrade of each module type, through the serial link: the fault
// gives the result the protocol names, and the request after it succeeds with
// its own answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/processes.h"
#include "tests/support/module_answer.h"

namespace {

constexpr std::uint32_t kSerialNumber = 7654321;   // what the follow-up read must see

enum class Operation { Read, Write, Block, Upgrade };

struct Module {
    const char* name;
    std::uint32_t type;
    std::vector<std::string> options;
    std::uint32_t blockCategory;
    std::uint32_t blockSetting;
    std::uint32_t updateType;
    // The request that carries part 2 of an upgrade of three parts.
    std::uint32_t secondPartRequest;
};

// Upgrade requests before part 2: type 1 reads type and firmware version and
// writes abort, part count, part size and remainder; type 2 (already in
// firmware-upgrade mode, erasing at once) reads type, bootloader and mode,
// erases and polls busy once; type 3 reads type and resets the command.
const Module kModules[] = {
    {"Hvx5130", 5130, {"--type", "5130", "--firmware", "123"}, 0x80, 2, 1, 8},
    {"Hvx5170", 5170, {"--type", "5170", "--mode", "1", "--erase-ms", "0"}, 0x85, 3, 2, 7},
    {"Hvx5150", 5150, {"--type", "5150"}, 0x86, 7, 3, 4},
};

struct Fault {
    const char* name;
    const char* kind;
    std::int32_t amountBeyondDeadline;   // added to the category's time-out; <0: no amount
    HvxResult expected;
};

const Fault kFaults[] = {
    {"NoReply", "no-reply", -1, HVX_E_RX_FAILED},
    {"Checksum", "checksum", -1, HVX_E_INCORRECT_CHECKSUM},
    {"Busy", "busy", -1, HVX_E_BUSY_REPLY},
    {"Error", "error", -1, HVX_E_ERROR_REPLY},
    {"DelayWithinDeadline", "delay", 0, HVX_OK},   // amount: 50 ms, well inside
    {"DelayBeyondDeadline", "delay", 250, HVX_E_RX_FAILED},
    {"Noise", "noise", -1, HVX_E_INCOMPLETE_MSG},
    // amount: how long after the time-out; the simulator adds the time-out itself.
    {"Late", "late", 250, HVX_E_RX_FAILED},
    {"HangUp", "hangup", -1, HVX_E_RX_FAILED},
};

const char* OperationName(Operation operation) {
    switch (operation) {
    case Operation::Read: return "Read";
    case Operation::Write: return "Write";
    case Operation::Block: return "Block";
    case Operation::Upgrade: return "Upgrade";
    }
    return "?";
}

// The firmware image the upgrades send: three parts, the last one short.
std::vector<std::uint8_t> Image() {
    const std::string bytes = ImageBytes(2 * kHvxPartSize + 300);
    return {bytes.begin(), bytes.end()};
}

const std::vector<std::uint8_t>* g_image = nullptr;
std::size_t g_imageOffset = 0;

HvxResult ReadImage(void*, std::uint8_t* buffer, std::uint32_t count) {
    if (g_imageOffset + count > g_image->size()) return HVX_E_UPG_FILE_ERROR;
    std::copy_n(g_image->begin() + static_cast<std::ptrdiff_t>(g_imageOffset), count, buffer);
    g_imageOffset += count;
    return HVX_OK;
}

void IgnoreProgress(void*, std::uint32_t, std::int32_t) {}

HvxResult Upgrade(const Module& module, const std::vector<std::uint8_t>& image) {
    g_image = &image;
    g_imageOffset = 0;
    return HvxUpgradeFirmware(static_cast<std::int32_t>(image.size()), module.updateType, &ReadImage,
                              &IgnoreProgress);
}

void PrintTo(const Module& module, std::ostream* out) { *out << module.name; }
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }
void PrintTo(Operation operation, std::ostream* out) { *out << OperationName(operation); }

using Case = std::tuple<Module, Operation, Fault>;

class FaultMatrixTest : public ::testing::TestWithParam<Case> {};

TEST_P(FaultMatrixTest, GivesItsResultAndTheNextRequestItsOwnAnswer) {
    const auto& [module, operation, fault] = GetParam();
    ScratchDir dir;
    const auto imageOut = dir.Path() / "image.out";

    std::uint32_t category = 0x01;   // of the faulted request
    std::uint32_t request = 1;
    if (operation == Operation::Write) category = 0x02;
    if (operation == Operation::Block) category = module.blockCategory;
    if (operation == Operation::Upgrade) {
        category = module.blockCategory;
        request = module.secondPartRequest;
    }
    std::string faultOption = std::string(fault.kind) + "@" + std::to_string(request);
    if (fault.amountBeyondDeadline >= 0) {
        const HvxCategoryInfo* row = HvxFindCategory(category);
        ASSERT_NE(row, nullptr);
        const bool late = std::string(fault.kind) == "late";
        const std::uint32_t amount = late ? fault.amountBeyondDeadline
                                     : fault.amountBeyondDeadline == 0
                                         ? 50
                                         : row->replyTimeoutMs + fault.amountBeyondDeadline;
        faultOption += "=" + std::to_string(amount);
    }
    std::vector<std::string> options = module.options;
    options.insert(options.end(), {"--serial", std::to_string(kSerialNumber), "--image-out",
                                   imageOut.string(), "--fault", faultOption});
    SimProgram sim(dir.Path(), options);
    Hvx5170UtilAppCore app;
    OpenWhenPresent(app, sim.PortName());

    const std::vector<std::uint8_t> image = Image();
    HvxResult result = HVX_OK;
    switch (operation) {
    case Operation::Read: {
        std::uint32_t type = 0;
        result = HvxGetSetting(0x01, 5, &type);
        if (result == HVX_OK) {
            EXPECT_EQ(type, module.type);
        }
        break;
    }
    case Operation::Write:
        result = HvxSetSetting(0x02, 3, 1);
        break;
    case Operation::Block: {
        // A packed part of 7 bytes: every byte has its top bit set.
        std::uint8_t* block = HvxBlockBuffer();
        const std::uint8_t part[7] = {1, 2, 3, 4, 5, 6, 7};
        const std::size_t length = HvxPackPart7(part, sizeof part, block);
        result = HvxSetBlock(module.blockCategory, module.blockSetting, 1, static_cast<std::int32_t>(length));
        break;
    }
    case Operation::Upgrade:
        result = Upgrade(module, image);
        break;
    }
    EXPECT_EQ(result, fault.expected) << HvxResultName(result) << "\n" << sim.Log();

    if (std::string(fault.kind) == "hangup") {
        // The adapter is back: the port is opened again, as the user would.
        OpenWhenPresent(app, sim.PortName());
    }
    if (operation == Operation::Upgrade) {
        if (result == HVX_OK) {
            // A 5130 from version 14 on and a 5150 restart after an upgrade.
            ASSERT_TRUE(AnswersAgain()) << "no answer after the restart\n" << sim.Log();
        }
        // A fresh upgrade runs from the start and the module gets the whole image.
        std::filesystem::remove(imageOut);
        EXPECT_EQ(Upgrade(module, image), HVX_OK) << sim.Log();
        EXPECT_EQ(FileBytes(imageOut), std::string(image.begin(), image.end()));
    } else {
        std::uint32_t serial = 0;
        EXPECT_EQ(HvxGetSetting(0x01, 4, &serial), HVX_OK) << sim.Log();
        EXPECT_EQ(serial, kSerialNumber);
    }
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const auto& [module, operation, fault] = info.param;
    return std::string(module.name) + "_" + OperationName(operation) + "_" + fault.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, FaultMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kModules),
                                            ::testing::Values(Operation::Read, Operation::Write,
                                                              Operation::Block, Operation::Upgrade),
                                            ::testing::ValuesIn(kFaults)),
                         CaseName);

}  // namespace

// The adapter is pulled in the middle of a panel read or an upgrade: the flow
// ends with its error at once, the dead line fails every further request at
// once, hvx5170ctl exits 1, and choosing the port again once the line is back
// reconnects.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "panels/panel_flows.h"
#include "panels/upgrade_panel.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

TEST(UnplugTest, PanelReadEndsAndChoosingThePortAgainReconnects) {
    ScratchDir dir;
    // Requests 1 and 2 find the mode, 3 to 5 are the first reads of the
    // device properties; the line goes at the sixth.
    SimProgram sim(dir.Path(), {"--fault", "hangup@6"});
    Hvx5170UtilAppCore app;
    LineView view;
    view.portBox = sim.PortName();
    OpenSelectedPort(app, view, false);

    // The first failing read of each panel shows one box: the device
    // properties with the hang-up, the others on the dead line.
    ASSERT_FALSE(view.errors.empty());
    EXPECT_EQ(view.errors.front(), HVX_E_RX_FAILED) << sim.Log();
    for (std::size_t i = 1; i < view.errors.size(); ++i) EXPECT_EQ(view.errors[i], HVX_E_TX_FAILED);

    // Every panel read on the dead line fails in sending, not by waiting.
    view.errors.clear();
    RefreshAll(app, view);
    EXPECT_EQ(view.errors, std::vector<HvxResult>(6, HVX_E_TX_FAILED));

    ASSERT_TRUE(sim.WaitForReplug()) << "the line did not come back";
    view.errors.clear();
    view.statusTexts.clear();
    OpenSelectedPort(app, view, false);   // the user picks the same port again
    ASSERT_GE(view.statusTexts.size(), 2u);
    EXPECT_EQ(view.statusTexts.front(), L"COM port opened successfully!");
    EXPECT_EQ(view.texts[1001], L"OK");
    EXPECT_EQ(view.texts[1071], L"Normal operation");
    EXPECT_TRUE(view.errors.empty()) << sim.Log();
}

struct UpgradeUnplug {
    const char* name;
    const char* fault;
    HvxResult code;
};

void PrintTo(const UpgradeUnplug& row, std::ostream* out) { *out << row.name; }

// In firmware-upgrade mode already: the mode read (1), the type (2), then
// the engine's type, bootloader, mode and erase (3 to 6), the erase poll (7),
// part 1 (8) and part 2 (9). A poll keeps polling a module that does not
// answer, but not a line that has gone.
const UpgradeUnplug kUpgradeUnplugs[] = {
    {"DuringThePartsUpload", "hangup@9", HVX_E_RX_FAILED},
    {"DuringTheErasePoll", "hangup@7", HVX_E_TX_FAILED},
};

class UpgradeUnplugTest : public ::testing::TestWithParam<UpgradeUnplug> {};

TEST_P(UpgradeUnplugTest, EndsAndAFreshOneSucceedsAfterReconnecting) {
    ScratchDir dir;
    const fs::path imageOut = dir.Path() / "image.out";
    const fs::path firmware = dir.Path() / "firmware.hvx";
    WriteImage(firmware, 3000);
    SimProgram sim(dir.Path(), {"--mode", "1", "--erase-ms", "0", "--image-out", imageOut.string(),
                                "--fault", GetParam().fault});
    Hvx5170UtilAppCore app;
    LineView view;
    view.portBox = sim.PortName();
    OpenWhenPresent(app, sim.PortName());
    app.m_portName = sim.PortName();
    view.firmwareFile = firmware.string();
    UpgradePanel panel(app, view);
    panel.OnSelect();
    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), L"Error while upgrading firmware");
    EXPECT_EQ(view.errors, std::vector<HvxResult>{GetParam().code}) << sim.Log();

    ASSERT_TRUE(sim.WaitForReplug()) << "the line did not come back";
    view.errors.clear();
    OpenSelectedPort(app, view, false);
    EXPECT_EQ(view.texts[1001], L"OK");
    EXPECT_EQ(view.texts[1071], L"Firmware upgrade");

    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), L"Firmware uploaded") << sim.Log();
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(FileBytes(imageOut), FileBytes(firmware));
}

INSTANTIATE_TEST_SUITE_P(Moments, UpgradeUnplugTest, ::testing::ValuesIn(kUpgradeUnplugs),
                         [](const ::testing::TestParamInfo<UpgradeUnplug>& info) { return info.param.name; });

struct CtlUnplug {
    const char* name;
    std::vector<std::string> simOptions;
    std::vector<std::string> command;
};

void PrintTo(const CtlUnplug& row, std::ostream* out) { *out << row.name; }

class CtlUnplugTest : public ::testing::TestWithParam<CtlUnplug> {};

TEST_P(CtlUnplugTest, ExitsOneAndTheNextRunWorks) {
    const CtlUnplug& row = GetParam();
    ScratchDir dir;
    const fs::path firmware = dir.Path() / "firmware.hvx";
    WriteImage(firmware, 3000);
    SimProgram sim(dir.Path(), row.simOptions);
    std::vector<std::string> args{"--port", sim.Link()};
    for (const std::string& arg : row.command) args.push_back(arg == "FILE" ? firmware.string() : arg);

    const ProcessResult unplugged = RunCtl(args, dir.Path());
    EXPECT_EQ(unplugged.exitCode, 1) << unplugged.err;
    EXPECT_NE(unplugged.err.find("HVX_E_"), std::string::npos) << unplugged.err;

    ASSERT_TRUE(sim.WaitForReplug()) << "the line did not come back";
    const ProcessResult again = RunCtl(args, dir.Path());
    EXPECT_EQ(again.exitCode, 0) << again.err << sim.Log();
}

const CtlUnplug kCtlUnplugs[] = {
    {"Show", {"--fault", "hangup@6"}, {"show"}},
    // The line goes during the erase poll.
    {"Upgrade", {"--mode", "1", "--erase-ms", "0", "--fault", "hangup@8"}, {"upgrade", "FILE"}},
};

// Waiting for a module that does not answer (three attempts at the type, 300
// ms each) blocks in the kernel: the tool uses hardly any processor time.
TEST(CtlWaitTest, WaitingForASilentModuleDoesNotSpin) {
    ScratchDir dir;
    SimProgram sim(dir.Path(), {"--fault", "no-reply@0x01:5"});
    const ProcessResult run = RunCtl({"--port", sim.Link(), "show"}, dir.Path());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_GE(run.wallSeconds, 0.9);
    EXPECT_LT(run.processorSeconds, run.wallSeconds / 2) << run.processorSeconds << " of " << run.wallSeconds;
}

INSTANTIATE_TEST_SUITE_P(Commands, CtlUnplugTest, ::testing::ValuesIn(kCtlUnplugs),
                         [](const ::testing::TestParamInfo<CtlUnplug>& info) { return info.param.name; });

}  // namespace

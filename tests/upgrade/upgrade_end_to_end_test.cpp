// Firmware upgrades of a 5170 through the serial link over a real
// pseudo-terminal, against the hvx5170-sim program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "panels/panel_flows.h"
#include "panels/upgrade_panel.h"
#include "session/hvx_app_core.h"
#include "tests/support/firmware_image.h"
#include "tests/support/programs.h"
#include "tests/support/recording_view.h"
#include "tests/support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Passed to the simulator as its reboot time. It must stay below the shortest shortened wait, 3000
// / 10 = 300 ms, or the flow would reopen the port while the module is still away.
constexpr const char* kRebootMs = "100";
// The program's 3000 ms and 10000 ms waits become 300 ms and 1000 ms: still
// longer than the simulated module's reboot.
constexpr std::uint32_t kSleepDivisor = 10;

// The texts shown on the way back from a reboot, compared in full and in this order.
const std::wstring kOpened = L"COM port opened successfully!";
const std::wstring kAttempt1 = L"Try to read mode (cat 1, setting 1) - Attempt 1";
const std::wstring kOk = L"OK";
const std::wstring kRebooting = L"Rebooting HVX";

// Each test gets its own simulator process, scratch folder and application object. Tests call
// Connect first and SelectAndUpgrade next, then compare what the view recorded with the state left
// in the application object.
class UpgradeEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        imageOut = dir / "received.img";
        view.sleepDivisor = kSleepDivisor;
    }
    void TearDown() override
    {
        // The port is closed while the simulator still holds the other end of the pseudo-terminal;
        // only then is the process ended.
        app.CloseComPort();
        sim.reset();
    }

    // Starts the simulator with `options` and connects to it as the dialog
    // does at start-up.
    void Connect(std::vector<std::string> options)
    {
        options.insert(options.end(), {"--steady", "--reboot-ms", kRebootMs, "--image-out",
                                       imageOut.string()});
        sim = std::make_unique<SimProcess>(options);
        portName = std::wstring(sim->LinePath().begin(), sim->LinePath().end());
        view.portBox = portName;
        // Goes through the same function as the dialog, so the port name comes from the view's
        // port box and must be set before this call.
        OpenSelectedPort(app, view, false);
        ASSERT_EQ(view.texts[RecordingView::kStatusField], kOk);
        // Drops what connecting recorded, so that the tests compare only what the upgrade itself
        // shows and stores.
        view.statusTexts.clear();
        view.storedPortNames.clear();
    }

    // A firmware image of `size` bytes in a folder that may not exist yet.
    static std::string MakeImage(const fs::path& path, std::size_t size)
    {
        fs::create_directories(path.parent_path());
        WriteImage(path, size);
        return path.string();
    }

    void SelectAndUpgrade(const std::string& file)
    {
        view.firmwareFile = file;
        UpgradePanel panel(app, view);
        panel.OnSelect();
        ASSERT_TRUE(app.m_firmwareSelected);
        // The file field is remembered after selection, so that a test can check that the upgrade
        // leaves it alone.
        shownPath = view.texts[RecordingView::kFileField];
        // Selecting sets a status text too; it is removed so that the list starts with the
        // upgrade's first.
        view.statusTexts.clear();
        panel.OnUpgrade();
    }

    ScratchDir scratch{"upgrade"};
    // A reference into the scratch folder above, which must therefore be declared first.
    const fs::path& dir = scratch.Path();
    fs::path imageOut;
    std::unique_ptr<SimProcess> sim;
    std::wstring portName;
    std::wstring shownPath;
    Hvx5170UtilAppCore app;
    RecordingView view;
};

// What an upload of 1500 bytes reports: at 1024 bytes a part it takes two parts, 1024 and 476, so
// the uploading phase shows 0 and then 50 percent. Another number of parts would need another
// list.
const std::vector<std::wstring> kTwoPartProgress = {
    L"Firmware upgrade current phase: Init, current progress: 0",
    L"Firmware upgrade current phase: Init, current progress: 20",
    L"Firmware upgrade current phase: Init, current progress: 40",
    L"Firmware upgrade current phase: Init, current progress: 60",
    L"Firmware upgrade current phase: Init, current progress: 80",
    L"Firmware upgrade current phase: Init, current progress: 100",
    L"Firmware upgrade current phase: Uploading, current progress: 0",
    L"Firmware upgrade current phase: Uploading, current progress: 50",
    L"Firmware upgrade current phase: Programming, current progress: 0",
    L"Firmware upgrade current phase: Finished, current progress: 100",
};

std::vector<std::wstring> Concat(std::initializer_list<std::vector<std::wstring>> parts)
{
    std::vector<std::wstring> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(UpgradeEndToEndTest, ModuleInNormalOperationUpgradesWithImageIntact)
{
    Connect({});
    // The file's path is longer than 1024 bytes and not valid UTF-8: it is
    // opened by its own bytes, whole.
    fs::path deep = dir;
    // The path grows by whole folders of 22 bytes, because a single name may not exceed 255 bytes
    // on common Linux file systems. The byte F6 followed by a plain letter is what makes it
    // invalid as UTF-8.
    while (deep.string().size() <= 1100) {
        deep /= "j\xF6rg-firmware-releases";
    }
    const std::string file = MakeImage(deep / "image.hvx", 1500);

    SelectAndUpgrade(file);

    EXPECT_EQ(view.statusTexts,
              Concat({{kRebooting, kOpened, kAttempt1, kOk}, kTwoPartProgress,
                      {kRebooting, kOpened, kAttempt1, kOk, L"Firmware uploaded"}}));
    EXPECT_TRUE(view.errors.empty());
    // The view records the waits as asked for, before dividing them. The 3000 ms belong to the
    // switch into upgrade mode and the 10000 ms to the reboot after programming.
    EXPECT_EQ(view.sleeps, (std::vector<std::uint32_t>{3000, 10000}));
    EXPECT_EQ(app.m_operatingMode, MODE_NORMAL);
    EXPECT_EQ(view.texts[RecordingView::kModeField], L"Normal operation");
    EXPECT_EQ(view.texts[RecordingView::kFileField], shownPath);
    EXPECT_TRUE(app.m_firmwareSelected);
    EXPECT_EQ(app.m_firmwareFile, nullptr);

    sim->Stop();
    // As 1500 is not a multiple of the part size, equality also shows that the short last part
    // arrived without padding.
    EXPECT_EQ(FileBytes(imageOut), FileBytes(file));
}

// Starting in mode 1 leaves out the first reboot: the status list begins with the upload's
// progress, and only the 10000 ms wait after programming remains.
TEST_F(UpgradeEndToEndTest, ModuleAlreadyInUpgradeModeIsNotSwitchedBeforeTheUpload)
{
    Connect({"--mode", "1"});
    const std::string file = MakeImage(dir / "image.hvx", 1500);

    SelectAndUpgrade(file);

    EXPECT_EQ(view.statusTexts,
              Concat({kTwoPartProgress,
                      {kRebooting, kOpened, kAttempt1, kOk, L"Firmware uploaded"}}));
    EXPECT_EQ(view.sleeps, std::vector<std::uint32_t>{10000});
    EXPECT_EQ(app.m_operatingMode, MODE_NORMAL);

    sim->Stop();
    EXPECT_EQ(FileBytes(imageOut), FileBytes(file));
}

// An empty file can be selected, and the flow finds it unusable only once the module has been
// switched. The upload then fails before any progress line, and no second reboot follows, so the
// module stays in upgrade mode.
TEST_F(UpgradeEndToEndTest, EmptyFileEndsAfterTheSwitchWithModuleLeftInUpgradeMode)
{
    Connect({});
    const std::string file = MakeImage(dir / "empty.hvx", 0);

    SelectAndUpgrade(file);

    EXPECT_EQ(view.statusTexts, (std::vector<std::wstring>{kRebooting, kOpened, kAttempt1, kOk,
                                                           L"Error while upgrading firmware"}));
    EXPECT_EQ(view.errors, std::vector<HvxResult>{HVX_E_INVALID_PARAMETER});
    EXPECT_EQ(app.m_operatingMode, MODE_FIRMWARE_UPGRADE);
    EXPECT_EQ(view.texts[RecordingView::kModeField], L"Firmware upgrade");
    EXPECT_EQ(app.m_firmwareFile, nullptr);
    EXPECT_TRUE(app.m_firmwareSelected);
}

TEST_F(UpgradeEndToEndTest, TextTypedIntoPortBoxDuringUpgradeDoesNotChangeThePortReopened)
{
    Connect({});
    const std::string file = MakeImage(dir / "image.hvx", 1500);
    // The user types into the port box while the module reboots; the box's
    // handler ignores it while the flow runs.
    view.onSleep = [this] { view.portBox = L"ttyUSB9"; };

    SelectAndUpgrade(file);

    EXPECT_EQ(view.StepTexts(), (std::vector<std::wstring>{kRebooting, kOpened, kAttempt1, kOk,
                                                           kRebooting, kOpened, kAttempt1, kOk,
                                                           L"Firmware uploaded"}));
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(app.m_portName, portName);
    // However often the flow stores a name, it has to be that of the port first opened, not the
    // typed one.
    for (const std::wstring& stored : view.storedPortNames) {
        EXPECT_EQ(stored, portName);
    }
    // The reopened port is still held after the flow ends, so the dialog can go on using the
    // module.
    EXPECT_NE(app.m_line, nullptr);

    sim->Stop();
    EXPECT_EQ(FileBytes(imageOut), FileBytes(file));
}

} // namespace

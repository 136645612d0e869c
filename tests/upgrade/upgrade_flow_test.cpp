// The upgrade flow's ends that come before any reboot, and the "Select"
// button, against the simulated module connected in-process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "panels/upgrade_panel.h"
#include "session/hvx_app_core.h"
#include "tests/support/firmware_image.h"
#include "tests/support/recording_view.h"
#include "tests/support/scratch_dir.h"
#include "tools/sim/loopback.h"
#include "tools/sim/sim_model.h"

namespace fs = std::filesystem;

namespace {

// Writes `size` bytes; sizes beyond a few megabytes are made sparse.
std::string MakeFile(const fs::path& path, std::uintmax_t size)
{
    // Small files get real content from WriteImage. Larger ones are created empty and then
    // extended, so the case of 4 GiB + 1024 bytes takes almost no disk space or time; the extended
    // part reads as zeros.
    if (size <= 4096) {
        WriteImage(path, size);
    } else {
        std::ofstream(path, std::ios::binary).close();
        fs::resize_file(path, size);
    }
    return path.string();
}

// Connects the engine to the simulated module with the application object as
// the context of every transport call and callback, as the serial link does.
HvxSimLoopback* g_line = nullptr;

// The context slot is taken by the application object, so the functions ignore that argument and
// find the line through g_line. Only one line can be in use at a time: a later call redirects
// every registered function to its own, and the line must outlive all transport calls.
void RegisterLine(HvxSimLoopback& line, Hvx5170UtilAppCore& app)
{
    g_line = &line;
    HvxTransport transport;
    transport.transmit = [](void*, std::uint32_t address, const std::uint8_t* bytes,
                            std::uint32_t length) {
        return HvxSimLoopback::Transmit(g_line, address, bytes, length);
    };
    transport.receive = [](void*, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                           std::uint32_t* received, std::uint32_t timeoutMs) {
        return HvxSimLoopback::Receive(g_line, address, buffer, count, received, timeoutMs);
    };
    transport.delay = [](void*, std::uint32_t milliseconds) {
        return HvxSimLoopback::Delay(g_line, milliseconds);
    };
    transport.context = &app;
    HvxRegisterTransport(transport);
}

bool AnyWriteSent(const HvxSimLoopback& line)
{
    // STX, address (2), category (2), setting (2), then the command letter.
    for (const auto& frame : line.Sent()) {
        // Counting from 0, the STX is byte 0, the address 1 to 2, the category 3 to 4 and the
        // setting 5 to 6, which puts the command at 7. The length check skips frames too short to
        // have one.
        if (frame.size() > 7 && frame[7] == 'w') {
            return true;
        }
    }
    return false;
}

// One way for the upgrade to fail before a reboot. The module type and mode set up the simulated
// module, the reported type can make it claim another identity, and the last two fields are the
// single status text and error code expected.
struct EarlyEndCase {
    const char* name;
    std::uint32_t moduleType;
    std::uint32_t mode;
    std::uint32_t reportedType;     // 0: the module's own
    std::uintmax_t fileSize;
    const wchar_t* status;
    HvxResult code;
};

void PrintTo(const EarlyEndCase& c, std::ostream* os) { *os << c.name; }

std::string EarlyEndName(const ::testing::TestParamInfo<EarlyEndCase>& info)
{
    return info.param.name;
}

class UpgradeEndsBeforeRebootTest : public ::testing::TestWithParam<EarlyEndCase> {};

// Selects the file, runs the upgrade and then checks three things: what the user was shown, what
// went out on the line, and that the application object is ready for another try.
TEST_P(UpgradeEndsBeforeRebootTest, ShowsItsTextAndBoxAndSendsNoWrite)
{
    const EarlyEndCase& c = GetParam();
    HvxSimOptions options;
    options.moduleType = c.moduleType;
    options.mode = c.mode;
    options.steady = true;
    HvxSimModel model(options);
    if (c.reportedType != 0) {
        // Overrides only the value read as the module's type. The model is still built as a 5170,
        // so the mode read succeeds and the failure comes later, from the type itself.
        model.SetValue(0x01, 5, c.reportedType);
    }
    HvxSimLoopback line(model);
    ScratchDir dir("upgrade");
    Hvx5170UtilAppCore app;
    RegisterLine(line, app);
    RecordingView view;
    view.firmwareFile = MakeFile(dir.Path() / "image.hvx", c.fileSize);
    UpgradePanel panel(app, view);
    panel.OnSelect();
    // Removes the text left by selecting, since the check below expects exactly one.
    view.statusTexts.clear();

    panel.OnUpgrade();

    EXPECT_EQ(view.statusTexts, std::vector<std::wstring>{c.status});
    EXPECT_EQ(view.errors, std::vector<HvxResult>{c.code});
    EXPECT_TRUE(view.sleeps.empty());
    // Reads are allowed, as the flow has to ask for the mode; a write would mean that the module
    // had been changed before the failure was noticed.
    EXPECT_FALSE(AnyWriteSent(line));
    EXPECT_TRUE(model.ReceivedImage().empty());
    EXPECT_EQ(app.m_firmwareFile, nullptr);
    EXPECT_TRUE(app.m_firmwareSelected);   // the same file can be tried again
}

// The one is widened before shifting; as a plain int the shift by 32 would be undefined.
constexpr std::uintmax_t k2GiB = std::uintmax_t{1} << 31;
constexpr std::uintmax_t k4GiB = std::uintmax_t{1} << 32;

// The rows that fail at the upload start in mode 1. From mode 0 the flow would first switch the
// module, which takes a write and a reboot, and the checks for no writes and no waits would not
// hold.
INSTANTIATE_TEST_SUITE_P(
    Ends, UpgradeEndsBeforeRebootTest,
    ::testing::Values(
        // 5130 and 5150 have no category 0x85: the mode read gets an error reply.
        EarlyEndCase{"Module5130AtModeRead", 5130, 0, 0, 1500,
                     L"Error while reading current mode of operation", HVX_E_ERROR_REPLY},
        EarlyEndCase{"Module5150AtModeRead", 5150, 0, 0, 1500,
                     L"Error while reading current mode of operation", HVX_E_ERROR_REPLY},
        EarlyEndCase{"TypeNotInDeviceTable", 5170, 1, 5160, 1500,
                     L"Error while upgrading firmware", HVX_E_NOT_SUPPORTED},
        EarlyEndCase{"EmptyFile", 5170, 1, 0, 0, L"Error while upgrading firmware",
                     HVX_E_INVALID_PARAMETER},
        // Sizes a 32-bit count cannot hold: 2^31 would turn negative, and
        // 2^32 + 1024 would upload one part of 1024 bytes as if it were all.
        EarlyEndCase{"FileOf2GiB", 5170, 1, 0, k2GiB, L"Error while upgrading firmware",
                     HVX_E_INVALID_PARAMETER},
        EarlyEndCase{"FileWrappingToOnePart", 5170, 1, 0, k4GiB + 1024,
                     L"Error while upgrading firmware", HVX_E_INVALID_PARAMETER}),
    EarlyEndName);

// The members are built in the order declared, and each later one refers to earlier ones: the line
// to the model, the panel to the application object and the view. Reordering them would hand out
// references to objects not yet constructed.
class SelectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterLine(line, app);
        file = MakeFile(dir.Path() / "image.hvx", 1500);
    }

    // Static, so that the model's initialiser can call it while the fixture is still being
    // constructed.
    static HvxSimOptions SteadyOptions()
    {
        HvxSimOptions options;
        options.steady = true;
        return options;
    }

    HvxSimModel model{SteadyOptions()};
    HvxSimLoopback line{model};
    ScratchDir dir{"upgrade"};
    std::string file;
    Hvx5170UtilAppCore app;
    RecordingView view;
    UpgradePanel panel{app, view};
};

TEST_F(SelectTest, CancelForgetsAnEarlierChoiceAndUpgradeAsksForAFile)
{
    view.firmwareFile = file;
    panel.OnSelect();
    ASSERT_TRUE(app.m_firmwareSelected);

    // An empty path is how the view answers for a cancelled dialog.
    view.firmwareFile.clear();
    panel.OnSelect();
    EXPECT_EQ(view.texts[RecordingView::kStatusField], L"Could not open file");
    EXPECT_EQ(view.texts[RecordingView::kFileField], L"");
    EXPECT_FALSE(app.m_firmwareSelected);
    EXPECT_EQ(app.m_firmwarePath, "");

    // Selecting has already emptied the field, so a marker is put in to show that the upgrade
    // clears it by itself.
    view.texts[RecordingView::kFileField] = L"stale";
    panel.OnUpgrade();
    EXPECT_EQ(view.texts[RecordingView::kStatusField], L"Please select a firmware file first!");
    EXPECT_EQ(view.texts[RecordingView::kFileField], L"");
    EXPECT_TRUE(view.errors.empty());
    // Without a chosen file the flow ends before even reading the mode, so no frame reaches the
    // module.
    EXPECT_TRUE(line.Sent().empty());
}

TEST_F(SelectTest, KeepsTheWholePathInItsOwnBytesAndShowsItShortened)
{
    // Longer than the 1024-byte buffer of old, and not valid UTF-8.
    std::string path = dir.Path().string();
    // Stops at the first length above 1100 bytes; the name added afterwards makes the path longer
    // still.
    while (path.size() <= 1100) {
        path += "/j\xF6rg-firmware-releases-directory";
    }
    path += "/image.hvx";
    view.firmwareFile = path;

    panel.OnSelect();

    EXPECT_EQ(app.m_firmwarePath, path);
    EXPECT_TRUE(app.m_firmwareSelected);
    EXPECT_EQ(view.texts[RecordingView::kStatusField], L"OK");
    const std::wstring shown = view.texts[RecordingView::kFileField];
    // The stored path keeps its full length, while the field shows its limit of 54 characters. The
    // last 13 of them are the three dots and the ten characters of "/image.hvx".
    EXPECT_EQ(shown.size(), 54u);
    EXPECT_EQ(shown.substr(shown.size() - 13), L".../image.hvx");
}

// Removing the file between the two buttons shows that the upgrade opens it anew. It does so
// before talking to the module, so nothing is sent, and the failure appears as a status text
// without an error box.
TEST_F(SelectTest, FileGoneBeforeUpgradeKeepsTheChoiceAndShowsNoBox)
{
    view.firmwareFile = file;
    panel.OnSelect();
    fs::remove(file);

    panel.OnUpgrade();

    EXPECT_EQ(view.texts[RecordingView::kStatusField], L"Could not open file");
    EXPECT_TRUE(view.errors.empty());
    EXPECT_TRUE(app.m_firmwareSelected);
    EXPECT_EQ(app.m_firmwareFile, nullptr);
    EXPECT_TRUE(line.Sent().empty());
}

// The two lists run in parallel: the result at an index belongs to the read of that many bytes at
// the same index, so they need equal lengths.
struct ReadCase {
    const char* name;
    bool open;
    std::uint32_t fileSize;
    std::vector<std::uint32_t> reads;
    std::vector<HvxResult> results;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

std::string ReadName(const ::testing::TestParamInfo<ReadCase>& info) { return info.param.name; }

class FirmwareReadCallbackTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FirmwareReadCallbackTest, DeliversWholePartsOrFails)
{
    const ReadCase& c = GetParam();
    ScratchDir dir("upgrade");
    const std::string path = MakeFile(dir.Path() / "image.hvx", c.fileSize);
    Hvx5170UtilAppCore app;
    // When the row says the file is not open, the stream pointer stays null, and the callback has
    // to report that as a file error.
    if (c.open) {
        app.m_firmwareFile = std::make_unique<std::ifstream>(path, std::ios::binary);
    }
    const std::string bytes = FileBytes(path);
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        std::vector<std::uint8_t> buffer(c.reads[i]);
        EXPECT_EQ(UpgradePanel::FirmwareReadCallback(&app, buffer.data(), c.reads[i]),
                  c.results[i]) << "read " << i;
        // The buffer is compared only after a successful read, and the offset moves on only then,
        // so each part is checked against the place in the file where the previous one ended.
        if (c.results[i] == HVX_OK) {
            for (std::uint32_t k = 0; k < c.reads[i]; ++k) {
                // The file's characters may be signed, so they are converted before comparing. The
                // assertion ends the test at the first difference instead of reporting up to 1024
                // of them.
                ASSERT_EQ(buffer[k], static_cast<std::uint8_t>(bytes.at(offset + k)));
            }
            offset += c.reads[i];
        }
    }
}

// A read that cannot be filled completely is an error, not a short success: after 1024 of 1500
// bytes only 476 remain, so asking for 1024 again fails. The caller therefore has to ask for the
// exact remainder in its last part. Even one byte past the end fails in the same way.
INSTANTIATE_TEST_SUITE_P(
    Reads, FirmwareReadCallbackTest,
    ::testing::Values(
        ReadCase{"NoFileOpen", false, 10, {4}, {HVX_E_UPG_FILE_ERROR}},
        ReadCase{"PartsInFileOrder", true, 2048, {1024, 1024}, {HVX_OK, HVX_OK}},
        ReadCase{"ShortLastRead", true, 1500, {1024, 1024}, {HVX_OK, HVX_E_UPG_FILE_ERROR}},
        ReadCase{"ReadPastEnd", true, 1024, {1024, 1}, {HVX_OK, HVX_E_UPG_FILE_ERROR}}),
    ReadName);

} // namespace

// Firmware files that cannot be read, are empty or too large, or vanish or
// shrink while they are being sent: each upgrade ends with a clear outcome,
// nothing of a file that cannot be sent whole goes out, and the module can be
// upgraded afterwards.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "panels/upgrade_panel.h"
#include "tests/reliability/connected_line.h"
#include "tests/reliability/line_view.h"
#include "tests/reliability/processes.h"

namespace {

namespace fs = std::filesystem;

const std::wstring kUploadFailed = L"Error while upgrading firmware";

// A 5170 already in firmware-upgrade mode, connected, with the file chosen.
class FirmwareFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        imageOut = dir.Path() / "image.out";
        firmware = dir.Path() / "firmware.hvx";
        WriteImage(firmware, 5000);
        sim = std::make_unique<SimProgram>(
            dir.Path(), std::vector<std::string>{"--mode", "1", "--image-out", imageOut.string()});
        view.portBox = sim->PortName();
        OpenWhenPresent(app, sim->PortName());
        app.m_portName = sim->PortName();
        view.firmwareFile = firmware.string();
        panel.OnSelect();
    }

    // A fresh upgrade with a good file sends it whole.
    void ExpectGoodUpgradeAfterwards() {
        WriteImage(firmware, 5000);
        view.errors.clear();
        view.onStatus = nullptr;
        panel.OnUpgrade();
        EXPECT_EQ(view.Status(), L"Firmware uploaded") << sim->Log();
        EXPECT_TRUE(view.errors.empty());
        EXPECT_EQ(FileBytes(imageOut), FileBytes(firmware));
    }

    ScratchDir dir;
    fs::path imageOut;
    fs::path firmware;
    std::unique_ptr<SimProgram> sim;
    Hvx5170UtilAppCore app;
    LineView view;
    UpgradePanel panel{app, view};
};

struct Unopenable {
    const char* name;
    std::function<void(const fs::path& file)> spoil;
};

void PrintTo(const Unopenable& row, std::ostream* out) { *out << row.name; }

const Unopenable kUnopenable[] = {
    {"RemovedAfterSelect", [](const fs::path& file) { fs::remove(file); }},
    {"DanglingLink", [](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink(file.parent_path() / "missing" / "firmware.hvx", file);
     }},
    {"NoReadPermission", [](const fs::path& file) { fs::permissions(file, fs::perms::none); }},
    // Only a regular file is firmware; a FIFO would block the opening for good.
    {"ReplacedByFifo", [](const fs::path& file) {
         fs::remove(file);
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
     }},
    {"ReplacedByDirectory", [](const fs::path& file) {
         fs::remove(file);
         fs::create_directory(file);
     }},
    {"ReplacedByEndlessDevice", [](const fs::path& file) {
         fs::remove(file);
         fs::create_symlink("/dev/zero", file);
     }},
    {"ReplacedBySocket", [](const fs::path& file) {
         fs::remove(file);
         const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(file.string().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, file.c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
     }},
};

class UnopenableFileTest : public FirmwareFileTest, public ::testing::WithParamInterface<Unopenable> {};

TEST_P(UnopenableFileTest, SaysSoAndSendsNothing) {
    if (std::string(GetParam().name) == "NoReadPermission" && geteuid() == 0) {
        GTEST_SKIP() << "permissions do not stop root";
    }
    GetParam().spoil(firmware);
    const std::size_t before = sim->Requests().size();
    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), L"Could not open file");
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(sim->Requests().size(), before);
    fs::remove(firmware);
    fs::permissions(dir.Path(), fs::perms::owner_all);
    ExpectGoodUpgradeAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Files, UnopenableFileTest, ::testing::ValuesIn(kUnopenable),
                         [](const ::testing::TestParamInfo<Unopenable>& info) { return info.param.name; });

struct Refused {
    const char* name;
    std::uintmax_t size;
};

void PrintTo(const Refused& row, std::ostream* out) { *out << row.name; }

// 65535 parts of 1024 bytes are the most a part number can count.
const Refused kRefused[] = {
    {"Empty", 0},
    {"OnePartTooMany", 65536ull * 1024 - 1023},
    {"Over64MiB", 64ull * 1024 * 1024 + 1},
};

class RefusedFileTest : public FirmwareFileTest, public ::testing::WithParamInterface<Refused> {};

TEST_P(RefusedFileTest, EndsWithInvalidParameterBeforeAnyPart) {
    fs::resize_file(firmware, 0);
    fs::resize_file(firmware, GetParam().size);   // sparse: costs no disk
    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), kUploadFailed);
    EXPECT_EQ(view.errors, std::vector<HvxResult>{HVX_E_INVALID_PARAMETER});
    EXPECT_EQ(sim->UpgradePartsReceived(), 0u);
    ExpectGoodUpgradeAfterwards();
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFileTest, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<Refused>& info) { return info.param.name; });

bool Uploading(const std::wstring& status) { return status.find(L"phase: Uploading") != std::wstring::npos; }

TEST_F(FirmwareFileTest, ShrinkingDuringTheUploadEndsWithAFileError) {
    // Larger than what the file stream reads ahead, so the shrinking shows.
    constexpr std::size_t kParts = 64;
    WriteImage(firmware, kParts * kHvxPartSize);
    bool shrunk = false;
    view.onStatus = [&](const std::wstring& status) {
        if (Uploading(status) && !shrunk) {
            fs::resize_file(firmware, 1500);
            shrunk = true;
        }
    };
    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), kUploadFailed);
    EXPECT_EQ(view.errors, std::vector<HvxResult>{HVX_E_UPG_FILE_ERROR});
    EXPECT_LT(sim->UpgradePartsReceived(), kParts);
    ExpectGoodUpgradeAfterwards();
}

TEST_F(FirmwareFileTest, RemovedDuringTheUploadStillSendsTheWholeFile) {
    const std::string original = FileBytes(firmware);
    view.onStatus = [&](const std::wstring& status) {
        if (Uploading(status)) fs::remove(firmware);
    };
    panel.OnUpgrade();
    EXPECT_EQ(view.Status(), L"Firmware uploaded");
    EXPECT_TRUE(view.errors.empty());
    EXPECT_EQ(FileBytes(imageOut), original);
}

}  // namespace

// From a port name to its device, and which devices count as serial lines.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "serial/port_path.h"

namespace {

namespace fs = std::filesystem;

class PortPath : public ::testing::TestWithParam<std::pair<std::wstring, std::string>> {};

TEST_P(PortPath, NamesTheDevice) {
    EXPECT_EQ(ComPortPath(GetParam().first), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortPath,
    ::testing::Values(std::pair<std::wstring, std::string>{L"ttyUSB0", "/dev/ttyUSB0"},
                      std::pair<std::wstring, std::string>{L"COM5", "/dev/COM5"},
                      std::pair<std::wstring, std::string>{L"/dev/pts/3", "/dev/pts/3"},
                      std::pair<std::wstring, std::string>{L"serial/by-id/x", "serial/by-id/x"},
                      std::pair<std::wstring, std::string>{L"ttyÄ€", "/dev/tty\xC3\x84\xE2\x82\xAC"}));

// A fixture of /sys/dev/char for the device number of /dev/null, so that the
// rule for ttys with hardware can be tried on a device every machine has.
struct HardwareCase {
    const char* label;
    const char* subsystem;   // nullptr: no entry for the device at all
    bool hasDevice;
    bool isSerialLine;
};

void PrintTo(const HardwareCase& c, std::ostream* out) { *out << c.label; }

class HardwareTty : public ::testing::TestWithParam<HardwareCase> {};

TEST_P(HardwareTty, CountsOnlyTtysWithADeviceBehindThem) {
    const HardwareCase& c = GetParam();
    char rootName[] = "/tmp/hvx-devchar-XXXXXX";
    ASSERT_NE(mkdtemp(rootName), nullptr);
    const fs::path root = rootName;
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    if (c.subsystem != nullptr) {
        const fs::path entry =
            root / (std::to_string(major(null.st_rdev)) + ":" + std::to_string(minor(null.st_rdev)));
        fs::create_directories(entry);
        fs::create_directories(root / "class" / c.subsystem);
        fs::create_directory_symlink(root / "class" / c.subsystem, entry / "subsystem");
        if (c.hasDevice) fs::create_directories(entry / "device");
    }
    dev_t device = 0;
    int error = 0;
    EXPECT_EQ(IsSerialLine("/dev/null", &device, &error, root.string()), c.isSerialLine);
    if (c.isSerialLine) {
        EXPECT_EQ(device, null.st_rdev);
    } else {
        EXPECT_EQ(error, ENOTTY);
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, HardwareTty,
    ::testing::Values(HardwareCase{"TtyWithHardware", "tty", true, true},
                      HardwareCase{"VirtualTty", "tty", false, false},
                      HardwareCase{"OtherClassWithHardware", "misc", true, false},
                      HardwareCase{"Unlisted", nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

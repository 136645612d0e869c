// From a port name to its device, and which devices count as serial lines.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "serial/port_path.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct PathCase {
    const char* label;
    std::wstring name;
    std::string path;
};

class PortPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PortPath, NamesTheDevice) {
    EXPECT_EQ(ComPortPath(GetParam().name), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Names, PortPath,
    ::testing::Values(PathCase{"TtyName", L"ttyUSB0", "/dev/ttyUSB0"},
                      PathCase{"ComName", L"COM5", "/dev/COM5"},
                      PathCase{"AbsolutePath", L"/dev/pts/3", "/dev/pts/3"},
                      PathCase{"RelativePath", L"serial/by-id/x", "serial/by-id/x"},
                      PathCase{"NonAsciiName", L"ttyÄ€", "/dev/tty\xC3\x84\xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.label); });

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
    const ScratchDir scratch("devchar");
    const fs::path& root = scratch.Path();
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
}

INSTANTIATE_TEST_SUITE_P(
    Devices, HardwareTty,
    ::testing::Values(HardwareCase{"TtyWithHardware", "tty", true, true},
                      HardwareCase{"VirtualTty", "tty", false, false},
                      HardwareCase{"OtherClassWithHardware", "misc", true, false},
                      HardwareCase{"Unlisted", nullptr, false, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

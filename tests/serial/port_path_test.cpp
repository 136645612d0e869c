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

// Which names are refused before anything opens: the faults a typo makes. A
// name that is well formed passes, whether or not the port exists.
TEST(PortNameFault, RefusesOnlyNamesThatCannotBeAPort) {
    struct Case {
        const char* label;
        std::wstring name;
        bool refused;
    };
    const Case cases[] = {
        {"Empty", L"", true},
        {"Newline", L"ttyUSB0\n", true},
        {"Escape", L"\x1b[2Jtty", true},
        {"Delete", L"tty\x7f", true},
        {"BadNetworkPort", L"tcp://rack:0", true},
        {"UnknownScheme", L"telnet://rack:23", true},
        {"DeviceThatIsNotThere", L"ttyNOTHERE9", false},
        {"PathWithSpace", L"/tmp/my line", false},
        {"NetworkAddress", L"rfc2217://rack:7001", false},
        {"NonAsciiPath", L"/dev/serial/by-id/usb-Ära", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PortNameFault(c.name).has_value(), c.refused) << c.label;
}

TEST(ShownPortName, EscapesControlCharactersAndCutsLongNames) {
    EXPECT_EQ(ShownPortName(L"tty\x1b[2J\n"), "tty\\x1B[2J\\x0A");
    EXPECT_EQ(ShownPortName(L"/dev/ttyÄ"), "/dev/ttyÄ");
    const std::string shown = ShownPortName(std::wstring(10000, L'a'));
    EXPECT_EQ(shown, std::string(kShownNameLimit, 'a') + "...");
}

}  // namespace

// Port discovery on fixture trees shaped like /sys/class/tty.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// Zero cannot mark a missing file, because it is a real attribute value that some rows use.
constexpr int kNoTypeFile = -1;

struct TtyEntry {
    const char* name;
    bool hasDevice;
    int type;   // the serial core's "type" attribute, kNoTypeFile where there is none
};

// Builds a throwaway tree for EnumerateComPorts to read. Add may be called repeatedly, but once
// per name, since creating a link that already exists throws.
class SysfsFixture {
public:
    // Laid out as the kernel does: class entries link to device nodes, and
    // "device" links to the hardware behind them.
    void Add(const TtyEntry& entry) {
        const fs::path node = m_root / "devices" / entry.name;
        fs::create_directories(node);
        fs::create_directories(classDir());
        fs::create_directory_symlink(node, classDir() / entry.name);
        // Without hardware the node gets no "device" entry, which is how the rows for virtual ttys
        // differ from ports.
        if (entry.hasDevice) {
            const fs::path hardware = m_root / "hardware" / entry.name;
            fs::create_directories(hardware);
            fs::create_directory_symlink(hardware, node / "device");
        }
        // The temporary stream is closed at the end of the statement, so the text is on file
        // before discovery reads it.
        if (entry.type != kNoTypeFile) std::ofstream(node / "type") << entry.type << "\n";
    }
    // Only names the path; Add or the test has to create the directory.
    fs::path classDir() const { return m_root / "class" / "tty"; }

private:
    // Must stay declared before m_root, which is initialized from it: members are initialized in
    // declaration order.
    ScratchDir m_scratch{"sysfs"};
    const fs::path& m_root = m_scratch.Path();
};

// The expected names are compared as a whole list, so their order matters as well as their
// presence.
struct DiscoveryCase {
    const char* label;
    std::vector<TtyEntry> entries;
    std::vector<std::wstring> expected;
};

void PrintTo(const DiscoveryCase& c, std::ostream* out) { *out << c.label; }

class Discovery : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(Discovery, ListsTheSerialPortsInOrder) {
    SysfsFixture sysfs;
    for (const TtyEntry& entry : GetParam().entries) sysfs.Add(entry);
    // Add has already made this directory for rows with entries. A row without entries would
    // otherwise test a missing directory instead of an empty one.
    fs::create_directories(sysfs.classDir());
    Hvx5170UtilAppCore app;
    app.EnumerateComPorts(sysfs.classDir().string());
    EXPECT_EQ(app.m_portNames, GetParam().expected);
}

// The first row gives its entries out of order and expects numbers to be compared as numbers:
// ttyS2 comes before ttyS10, where plain text order would reverse them. A type of 0 drops a port,
// while a missing type file does not: ttyS1 goes, ttyUSB2 stays.
INSTANTIATE_TEST_SUITE_P(
    Trees, Discovery,
    ::testing::Values(
        DiscoveryCase{"UsbAdaptersFirstEachInNaturalOrder",
                      {{"ttyS10", true, 4}, {"ttyUSB10", true, kNoTypeFile},
                       {"ttyS2", true, 4}, {"ttyUSB2", true, kNoTypeFile},
                       {"ttyACM0", true, kNoTypeFile}, {"ttyAMA0", true, 3}},
                      {L"ttyACM0", L"ttyUSB2", L"ttyUSB10", L"ttyAMA0", L"ttyS2", L"ttyS10"}},
        DiscoveryCase{"PlaceholdersWithoutUartLeftOut",
                      {{"ttyS0", true, 4}, {"ttyS1", true, 0}, {"ttyS3", true, 0}},
                      {L"ttyS0"}},
        DiscoveryCase{"VirtualTtysLeftOut",
                      {{"tty", false, kNoTypeFile}, {"tty1", false, kNoTypeFile},
                       {"console", false, kNoTypeFile}, {"ptmx", false, kNoTypeFile},
                       {"ttyS0", true, 4}},
                      {L"ttyS0"}},
        DiscoveryCase{"UpperCaseLptLeftOutLowerCaseKept",
                      {{"LPT1", true, kNoTypeFile}, {"lpt1", true, kNoTypeFile},
                       {"COM1", true, kNoTypeFile}, {"LPTX", true, kNoTypeFile}},
                      {L"COM1", L"lpt1"}},
        DiscoveryCase{"NoPorts", {{"tty0", false, kNoTypeFile}}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// A directory that cannot be found is neither an exception nor an empty result: the names from
// before remain.
TEST(DiscoveryWithoutSysfs, LeavesTheListAsItWas) {
    Hvx5170UtilAppCore app;
    app.m_portNames = {L"ttyUSB0"};
    app.EnumerateComPorts("/nonexistent/class/tty");
    EXPECT_EQ(app.m_portNames, std::vector<std::wstring>{L"ttyUSB0"});
}

// Discovery neither clears the list nor removes duplicates, so ttyS0 appears twice. A caller that
// wants a fresh list has to empty m_portNames first.
TEST(DiscoveryAppends, KeepsNamesAlreadyListed) {
    SysfsFixture sysfs;
    sysfs.Add({"ttyS0", true, 4});
    Hvx5170UtilAppCore app;
    app.m_portNames = {L"ttyS0"};
    app.EnumerateComPorts(sysfs.classDir().string());
    EXPECT_EQ(app.m_portNames, (std::vector<std::wstring>{L"ttyS0", L"ttyS0"}));
}

}  // namespace

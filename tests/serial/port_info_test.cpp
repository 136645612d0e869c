// Port details on fixture trees laid out as sysfs and /dev/serial/by-id are.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "serial/discovery/port_info.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// One tty as the kernel shows it. hardware: where its "device" link leads,
// below devices/; usbDevice: the USB device folder above it (empty for none).
struct FakePort {
    std::string name;
    std::string hardware;
    // Empty means no "driver" link is made.
    std::string driver;
    std::string usbDevice;
    // Written into the usbDevice folder, so that must be set whenever this is not empty.
    std::map<std::string, std::string> usbAttributes;   // file name, contents
    int type = -1;                                      // the "type" attribute; -1 none
};

// Builds the trees in a scratch folder that lives as long as the object. Ports and aliases are
// added first, and Describe then runs the real discovery on the two roots.
class FakeSystem {
public:
    // Both roots exist from the start, so a tree without aliases still has an empty by-id folder.
    FakeSystem() {
        fs::create_directories(ClassDir());
        fs::create_directories(ByIdDir());
    }
    // A copy's m_dir would have to refer to a folder owned by some FakeSystem's m_scratch, so
    // copying is ruled out.
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

    // For kFtdiAdapter the node is devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0/tty/ttyUSB0. The
    // link class/tty/ttyUSB0 leads to it, and its "device" link leads back up to the hardware
    // folder, from which the driver and the USB details are reached.
    void Add(const FakePort& port) {
        const fs::path devices = Sysfs() / "devices";
        const fs::path hardware = devices / port.hardware;
        fs::create_directories(hardware);
        const fs::path node = hardware / "tty" / port.name;
        fs::create_directories(node);
        fs::create_directory_symlink(node, ClassDir() / port.name);
        fs::create_directory_symlink(hardware, node / "device");
        if (port.type >= 0) std::ofstream(node / "type") << port.type << "\n";
        if (!port.driver.empty()) {
            // The driver's name is carried by the last folder of the link's target; the bus name
            // "any" plays no part in what the tests expect.
            const fs::path driver = Sysfs() / "bus" / "any" / "drivers" / port.driver;
            fs::create_directories(driver);
            fs::create_directory_symlink(driver, hardware / "driver");
        }
        for (const auto& [file, contents] : port.usbAttributes) {
            // The folder is not created here: it exists because usbDevice is a leading part of
            // hardware. The line end is written as sysfs does, yet the expected values have none,
            // so reading must strip it.
            std::ofstream(devices / port.usbDevice / file) << contents << "\n";
        }
    }
    // A by-id link as udev writes it, relative to the port's node.
    void AddAlias(const std::string& alias, const std::string& port) {
        // From dev/serial/by-id, "../../ttyUSB0" means dev/ttyUSB0. No such file is made, so the
        // link dangles and the port has to be recognised from where the link points.
        fs::create_symlink("../../" + port, ByIdDir() / alias);
    }

    fs::path Sysfs() const { return m_dir / "sys"; }
    fs::path ByIdDir() const { return m_dir / "dev" / "serial" / "by-id"; }
    std::vector<ComPortInfo> Describe() const {
        return DescribeComPorts(Sysfs().string(), ByIdDir().string());
    }

private:
    fs::path ClassDir() const { return Sysfs() / "class" / "tty"; }
    ScratchDir m_scratch{"portinfo"};
    // Must stay below m_scratch: members are initialised in order of declaration, and this one
    // refers into it.
    const fs::path& m_dir = m_scratch.Path();
};

const std::map<std::string, std::string> kFtdiAttributes = {
    {"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"},
    {"product", "FT232R USB UART"}, {"serial", "A50285BI"}};

// The hardware folder of this adapter lies two levels below the USB device folder, while that of
// ttyACM0 in the cases below lies one level below. The search upwards therefore cannot rely on a
// fixed depth.
const FakePort kFtdiAdapter{"ttyUSB0", "pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio",
                            "pci0000:00/usb1/1-1", kFtdiAttributes};

// In expected, byIdAlias is just the link's file name, because the scratch folder is not known
// until the test runs.
struct DescribeCase {
    const char* label;
    std::vector<FakePort> ports;
    std::vector<std::pair<std::string, std::string>> aliases;   // alias, port
    ComPortInfo expected;                                       // of the first port listed
};

void PrintTo(const DescribeCase& c, std::ostream* out) { *out << c.label; }

class DescribePorts : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribePorts, TellsWhatTheSystemKnows) {
    FakeSystem system;
    for (const FakePort& port : GetParam().ports) system.Add(port);
    for (const auto& [alias, port] : GetParam().aliases) system.AddAlias(alias, port);
    const std::vector<ComPortInfo> ports = system.Describe();
    // Stops here if nothing was listed, since front() on an empty vector is undefined.
    ASSERT_FALSE(ports.empty());
    const ComPortInfo& got = ports.front();
    const ComPortInfo& want = GetParam().expected;
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.driver, want.driver);
    EXPECT_EQ(got.usbVendorId, want.usbVendorId);
    EXPECT_EQ(got.usbProductId, want.usbProductId);
    EXPECT_EQ(got.manufacturer, want.manufacturer);
    EXPECT_EQ(got.product, want.product);
    EXPECT_EQ(got.serialNumber, want.serialNumber);
    // Adds the by-id folder of this run to the expected name; an empty name stays empty and means
    // no alias.
    const std::string alias =
        want.byIdAlias.empty() ? std::string() : (system.ByIdDir() / want.byIdAlias).string();
    EXPECT_EQ(got.byIdAlias, alias);
}

// Two cases guard the choice of alias. "ttyUSB10" begins with "ttyUSB1", so comparing only the
// beginning would give ttyUSB1 a link that is not its own. The links ending in _b and _a are
// created in that order, and _a is expected, so the choice goes by name and not by creation.
INSTANTIATE_TEST_SUITE_P(
    Trees, DescribePorts,
    ::testing::Values(
        DescribeCase{"UsbAdapterWithEveryDetail",
                     {kFtdiAdapter},
                     {{"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0"}},
                     {"ttyUSB0", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                      "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"}},
        // cdc_acm binds the interface itself; this device gives no serial number.
        DescribeCase{"AcmDeviceWithoutSerialNumber",
                     {{"ttyACM0", "pci0000:00/usb1/1-2/1-2:1.0", "cdc_acm", "pci0000:00/usb1/1-2",
                       {{"idVendor", "2341"}, {"idProduct", "0043"}, {"product", "Uno"}}}},
                     {},
                     {"ttyACM0", "cdc_acm", "2341", "0043", "", "Uno", "", ""}},
        DescribeCase{"OnboardUartHasItsDriverOnly",
                     {{"ttyS0", "platform/serial8250", "serial8250", "", {}, 4}},
                     {},
                     {"ttyS0", "serial8250", "", "", "", "", "", ""}},
        DescribeCase{"AliasOfAnotherPortIsNotTaken",
                     {{"ttyUSB1", "pci0000:00/usb1/1-3/1-3:1.0/ttyUSB1", "pl2303", "", {}}},
                     {{"usb-Prolific-if00-port0", "ttyUSB10"}},
                     {"ttyUSB1", "pl2303", "", "", "", "", "", ""}},
        DescribeCase{"FirstAliasByNameWhereSeveralLeadToThePort",
                     {kFtdiAdapter},
                     {{"usb-FTDI_b-if00-port0", "ttyUSB0"}, {"usb-FTDI_a-if00-port0", "ttyUSB0"}},
                     {"ttyUSB0", "ftdi_sio", "0403", "6001", "FTDI", "FT232R USB UART", "A50285BI",
                      "usb-FTDI_a-if00-port0"}}),
    [](const auto& info) { return std::string(info.param.label); });

// The ports are added out of order on purpose. ttyS1 drops out because its type is 0, ttyUSB0
// comes before the ttyS ports, and ttyS2 precedes ttyS10 because the numbers are compared as
// numbers; as text, ttyS10 would come first.
TEST(DescribePortsOrder, SameNamesAndOrderAsDiscovery) {
    FakeSystem system;
    system.Add({"ttyS10", "platform/serial8250:10", "serial8250", "", {}, 4});
    system.Add({"ttyS1", "platform/serial8250:1", "serial8250", "", {}, 0});   // no UART
    system.Add({"ttyS2", "platform/serial8250:2", "serial8250", "", {}, 4});
    system.Add(kFtdiAdapter);
    std::vector<std::string> names;
    for (const ComPortInfo& port : system.Describe()) names.push_back(port.name);
    EXPECT_EQ(names, (std::vector<std::string>{"ttyUSB0", "ttyS2", "ttyS10"}));
}

// Missing folders must give an empty list, not an exception.
TEST(DescribePortsWithoutSysfs, ListsNothing) {
    EXPECT_TRUE(DescribeComPorts("/nonexistent", "/nonexistent/by-id").empty());
}

}  // namespace

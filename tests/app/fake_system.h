// A system of the test's own for the port box's list: a tree laid out as
// sysfs and /dev/serial/by-id are, with serial ports added and adapters
// plugged in and out.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <QTemporaryDir>

class FakeSystem {
public:
    FakeSystem()
    {
        std::filesystem::create_directories(ClassDir());
        std::filesystem::create_directories(ByIdDir());
    }

    // An on-board UART: a platform device with its driver and nothing more.
    // (Named as on an ARM board, so that no test ever opens this machine's ttyAMA0.)
    void AddPlatformPort(const std::string& name)
    {
        const std::filesystem::path hardware = Root() / "sys" / "devices" / "platform" / "9000000.pl011";
        AddNode(name, hardware, "uart-pl011");
    }
    // A USB adapter plugged in, as the kernel and udev show it.
    void PlugUsbAdapter(const std::string& name, const std::string& serial)
    {
        const std::filesystem::path usb = Root() / "sys" / "devices" / "pci0000:00" / "usb1" / ("1-" + serial);
        const std::filesystem::path hardware = usb / "1-1:1.0";
        AddNode(name, hardware, "ftdi_sio");
        for (const auto& [file, contents] :
             {std::pair<const char*, std::string>{"idVendor", "0403"}, {"idProduct", "6001"},
              {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}, {"serial", serial}})
            std::ofstream(usb / file) << contents << "\n";
        std::filesystem::create_symlink("../../" + name, std::filesystem::path(ByIdDir()) / ByIdName(serial));
    }
    void UnplugUsbAdapter(const std::string& name, const std::string& serial)
    {
        std::filesystem::remove(ClassDir() / name);
        std::filesystem::remove(std::filesystem::path(ByIdDir()) / ByIdName(serial));
    }

    static std::string ByIdName(const std::string& serial)
    {
        return "usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0";
    }
    std::string Sysfs() const { return (Root() / "sys").string(); }
    std::string ByIdDir() const { return (Root() / "dev" / "serial" / "by-id").string(); }

private:
    std::filesystem::path Root() const { return std::filesystem::path(m_dir.path().toStdString()); }
    std::filesystem::path ClassDir() const { return Root() / "sys" / "class" / "tty"; }
    void AddNode(const std::string& name, const std::filesystem::path& hardware, const std::string& driver)
    {
        const std::filesystem::path node = hardware / "tty" / name;
        std::filesystem::create_directories(node);
        std::filesystem::create_directory_symlink(node, ClassDir() / name);
        std::filesystem::create_directory_symlink(hardware, node / "device");
        const std::filesystem::path driverDir = Root() / "sys" / "bus" / "any" / "drivers" / driver;
        std::filesystem::create_directories(driverDir);
        std::filesystem::create_directory_symlink(driverDir, hardware / "driver");
    }

    QTemporaryDir m_dir;
};

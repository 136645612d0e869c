#include "app/port_tooltip.h"

#include <QStringList>

#include "serial/network/network_address.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// "FTDI FT232R USB UART (0403:6001)", from what of it the adapter reports.
QString UsbLine(const ComPortInfo& port)
{
    QStringList words;
    if (!port.manufacturer.empty())
        words << Text(port.manufacturer);
    if (!port.product.empty())
        words << Text(port.product);
    if (!port.usbVendorId.empty() || !port.usbProductId.empty())
        words << QStringLiteral("(%1:%2)").arg(Text(port.usbVendorId), Text(port.usbProductId));
    return words.join(QLatin1Char(' '));
}

}  // namespace

QString PortEntryTooltip(const ComPortInfo& port)
{
    QStringList lines{QStringLiteral("/dev/") + Text(port.name)};
    if (!port.driver.empty())
        lines << QStringLiteral("Driver: ") + Text(port.driver);
    if (const QString usb = UsbLine(port); !usb.isEmpty())
        lines << QStringLiteral("USB: ") + usb;
    if (!port.serialNumber.empty())
        lines << QStringLiteral("Serial number: ") + Text(port.serialNumber);
    if (!port.byIdAlias.empty())
        lines << Text(port.byIdAlias);
    return lines.join(QLatin1Char('\n'));
}

int DistinctivePartStart(const QString& name)
{
    if (IsNetworkPortName(name.toStdWString()))
        return 0;
    const int file = static_cast<int>(name.lastIndexOf(QLatin1Char('/'))) + 1;
    // usb-MAKER_MODEL_SERIAL-if00-port0: the serial is what two adapters of
    // one model do not share.
    static const QString kById = QStringLiteral("/by-id/");
    if (name.lastIndexOf(kById) + kById.size() == file) {
        const qsizetype serial = name.lastIndexOf(QLatin1Char('_'));
        if (serial >= file)
            return static_cast<int>(serial) + 1;
    }
    return file;
}

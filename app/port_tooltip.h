// The port box's tooltips: what the system knows about each listed port.
#pragma once

#include <QString>

#include "serial/port_info.h"

// "/dev/ttyUSB0", then one line for each detail the system gives: the driver,
// the USB adapter, its serial number and the stable /dev/serial/by-id alias.
QString PortEntryTooltip(const ComPortInfo& port);

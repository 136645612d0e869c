// The port box's tooltips, what the system knows about each listed port, and
// which part of a long port name the narrow box shows.
#pragma once

#include <QString>

#include "serial/discovery/port_info.h"

// "/dev/ttyUSB0", then one line for each detail the system gives: the driver,
// the USB adapter, its serial number and the stable /dev/serial/by-id alias.
QString PortEntryTooltip(const ComPortInfo& port);

// Where the part of a port name that tells ports apart begins: the box shows
// the name from there when the whole does not fit. A network address from its
// scheme ("rfc2217://host..."), a /dev/serial/by-id alias from the adapter's
// serial number ("A50285BI-if00-port0"), any other path from its last part.
int DistinctivePartStart(const QString& name);

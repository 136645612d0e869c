#include "serial/line.h"

#include "serial/line_io.h"
#include "serial/local/local_line.h"
#include "serial/network/network_line.h"
#include "serial/network/network_address.h"

bool Line::HungUp() const { return LineGoneNow(m_fd); }

LineOpening OpenLine(const std::wstring& name, bool awaitRefusal) {
    return IsNetworkPortName(name) ? OpenNetworkLine(name, awaitRefusal) : OpenLocalLine(name);
}

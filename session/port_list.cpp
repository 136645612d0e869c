// The port list the port box and hvx5170ctl offer: the ports discovery finds.
#include "serial/discovery/port_info.h"
#include "session/hvx_app_core.h"

void Hvx5170UtilAppCore::EnumerateComPorts(const std::string& sysfsRoot) {
    // Kernel tty names are plain ASCII.
    for (const std::string& name : ComPortNames(sysfsRoot)) {
        std::wstring wide;
        for (const char c : name) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
        m_portNames.push_back(wide);
    }
}

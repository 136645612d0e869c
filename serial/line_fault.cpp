#include "serial/line_fault.h"

namespace {

struct Notice {
    std::string_view words;
    LineFault fault;
};

// ser2net's words: a second client of a connection in use, a client of
// another connection to the same device, and the notice a client gets when
// a new one takes the device (kickolduser).
constexpr Notice kNotices[] = {
    {"Port's device already in use", LineFault::DeviceHeld},
    {"Port already in use", LineFault::DeviceHeld},
    {"kicked off, new user is coming", LineFault::DeviceTaken},
};

}  // namespace

std::string LineFaultText(LineFault fault) {
    switch (fault) {
    case LineFault::None: return {};
    case LineFault::DeviceHeld: return "the device is in use by another client of the terminal server";
    case LineFault::DeviceTaken: return "another client of the terminal server took the device";
    case LineFault::ServerClosed: return "the terminal server closed the connection";
    case LineFault::ConnectionReset: return "the connection to the terminal server was reset";
    }
    return {};
}

LineFault ServerNoticeIn(std::string_view text, std::size_t* at) {
    for (const Notice& notice : kNotices) {
        const std::size_t found = text.find(notice.words);
        if (found == std::string_view::npos) continue;
        if (at != nullptr) *at = found;
        return notice.fault;
    }
    return LineFault::None;
}

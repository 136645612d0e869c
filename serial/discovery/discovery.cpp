// The serial ports present, as the kernel lists them under /sys/class/tty.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "serial/discovery/port_info.h"

namespace {

namespace fs = std::filesystem;

// 8250-family drivers register placeholder ports without a UART; their "type"
// reads 0. Opening one to find out would change its settings.
bool IsPlaceholder(const fs::path& entry) {
    std::ifstream typeFile(entry / "type");
    int type = -1;
    return typeFile >> type && type == 0;
}

bool IsUsbAdapter(const std::string& name) {
    return name.starts_with("ttyUSB") || name.starts_with("ttyACM");
}

// "ttyS2" before "ttyS10": runs of digits compare by their value.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digitA && digitB) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            const std::string_view runA = std::string_view(a).substr(i, endA - i);
            const std::string_view runB = std::string_view(b).substr(j, endB - j);
            const auto trimmedA = runA.substr(std::min(runA.find_first_not_of('0'), runA.size()));
            const auto trimmedB = runB.substr(std::min(runB.find_first_not_of('0'), runB.size()));
            if (trimmedA.size() != trimmedB.size()) return trimmedA.size() < trimmedB.size();
            if (trimmedA != trimmedB) return trimmedA < trimmedB;
            i = endA;
            j = endB;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

}  // namespace

std::vector<std::string> ComPortNames(const std::string& classDir) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(classDir, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code missing;
        // Virtual terminals, consoles and pseudo-terminals have no device behind them.
        if (!fs::exists(it->path() / "device", missing)) continue;
        if (IsPlaceholder(it->path())) continue;
        if (name.starts_with("LPT")) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        if (IsUsbAdapter(a) != IsUsbAdapter(b)) return IsUsbAdapter(a);
        return NaturalLess(a, b);
    });
    return names;
}

// The programs' stored settings with a port chosen, as the dialog leaves them:
// the default port of hvx5170ctl and of the dialog's start.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

// Writes the settings file under configHome (the XDG_CONFIG_HOME given to the program).
inline void StoreComPort(const std::filesystem::path& configHome, const std::string& port) {
    const std::filesystem::path file = configHome / "Quarnex" / "hvx5170util.conf";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "[Hvx5170Util]\nComPort=" << port << "\n";
}

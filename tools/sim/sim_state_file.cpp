// The module's flash as a text file: the stored settings and the write count.
//
//   hvx5170-sim state 1
//   flash-writes 4
//   0x90 3 1150000
//   ...
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_state.h"

namespace {

constexpr const char* kHeader = "hvx5170-sim state 1";

}  // namespace

std::optional<std::string> HvxSimModel::State::SaveState(
    const std::map<HvxSimKey, std::uint64_t>& flash, std::uint64_t flashWrites) const {
    if (options.stateFile.empty()) return std::nullopt;
    // Written beside the file and renamed over it, so that a crash never
    // leaves half a flash behind.
    const std::string temporary = options.stateFile + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << kHeader << '\n';
        out << "flash-writes " << flashWrites << '\n';
        for (const auto& [key, value] : flash) {
            out << "0x" << std::hex << key.first << std::dec << ' ' << key.second << ' ' << value
                << '\n';
        }
        out.flush();
        if (!out) return "cannot write " + temporary;
    }
    std::error_code error;
    std::filesystem::rename(temporary, options.stateFile, error);
    if (error) return "cannot replace " + options.stateFile + ": " + error.message();
    return std::nullopt;
}

std::optional<std::string> HvxSimModel::LoadState() {
    State& state = *m_state;
    if (state.options.stateFile.empty()) return std::nullopt;
    std::ifstream in(state.options.stateFile);
    if (!in) {
        if (!std::filesystem::exists(state.options.stateFile)) return std::nullopt;
        return "cannot read " + state.options.stateFile;
    }
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        return state.options.stateFile + " is not a state file of this simulator";
    }
    std::map<HvxSimKey, std::uint64_t> loaded;
    std::uint64_t flashWrites = 0;
    int lineNumber = 1;
    while (std::getline(in, line)) {
        ++lineNumber;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        const std::string where = state.options.stateFile + ":" + std::to_string(lineNumber);
        if (first == "flash-writes") {
            if (!(fields >> flashWrites) || flashWrites > 0xFFFFFFFFu) return where + ": bad count";
            continue;
        }
        std::uint32_t setting = 0;
        std::uint64_t value = 0;
        const unsigned long category = std::strtoul(first.c_str(), nullptr, 0);
        if (!(fields >> setting >> value)) return where + ": expected CATEGORY SETTING VALUE";
        const HvxSimKey key{static_cast<std::uint32_t>(category), setting};
        const HvxSimWritable* writable = HvxSimFindWritable(key.first, key.second);
        if (writable == nullptr || writable->kind != HvxSimWriteKind::Stored ||
            HvxSettingSize(key.first, key.second) > 8) {
            return where + ": not a stored setting";
        }
        if (value < writable->minimum || value > writable->maximum) {
            return where + ": value out of range";
        }
        loaded[key] = value;
    }
    for (const auto& [key, value] : loaded) {
        state.stored[key] = value;
        state.values[key] = value;
    }
    state.values[{0x02, 5}] = flashWrites;
    return std::nullopt;
}

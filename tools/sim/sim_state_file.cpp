// The module's flash as a text file: the stored settings and the write count.
//
//   hvx5170-sim state 1
//   flash-writes 4
//   0x90 3 1150000
//   ...
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_state.h"

namespace {

constexpr const char* kHeader = "hvx5170-sim state 1";

std::string Reason() { return std::strerror(errno); }

// Writes all of text to fd; false with errno on failure.
bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A whole field as an unsigned number (decimal or 0x-hex) no larger than limit.
bool ParseNumber(const std::string& field, std::uint64_t limit, std::uint64_t* number) {
    if (field.empty() || field[0] == '-' || field[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field.c_str(), &end, 0);
    if (errno != 0 || end != field.c_str() + field.size() || value > limit) return false;
    *number = value;
    return true;
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

}  // namespace

std::optional<std::string> HvxSimModel::State::SaveState(
    const std::map<HvxSimKey, std::uint64_t>& flash, std::uint64_t flashWrites) const {
    if (options.stateFile.empty()) return std::nullopt;
    std::ostringstream text;
    text << kHeader << '\n';
    text << "flash-writes " << flashWrites << '\n';
    for (const auto& [key, value] : flash) {
        text << "0x" << std::hex << key.first << std::dec << ' ' << key.second << ' ' << value << '\n';
    }
    // Written to a new file of its own beside the state file and renamed over
    // it, so that a crash never leaves half a flash behind. The folder may be
    // shared: mkstemp makes a file nobody else has made, and never follows a
    // link planted in its way.
    std::string temporary = options.stateFile + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return "cannot create a file beside " + options.stateFile + ": " + Reason();
    std::string problem;
    if (!WriteAll(fd, text.str()) || fsync(fd) != 0) {
        problem = "cannot write " + temporary + ": " + Reason();
    }
    if (close(fd) != 0 && problem.empty()) problem = "cannot write " + temporary + ": " + Reason();
    if (problem.empty() && std::rename(temporary.c_str(), options.stateFile.c_str()) != 0) {
        problem = "cannot replace " + options.stateFile + ": " + Reason();
    }
    if (problem.empty()) return std::nullopt;
    unlink(temporary.c_str());
    return problem;
}

std::optional<std::string> HvxSimModel::LoadState() {
    State& state = *m_state;
    const std::string& path = state.options.stateFile;
    if (path.empty()) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (!std::filesystem::exists(path)) return std::nullopt;
        return "cannot read " + path + ": " + Reason();
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::map<HvxSimKey, std::uint64_t> loaded;
    std::uint64_t flashWrites = 0;
    std::size_t start = 0;
    for (int lineNumber = 1; start < content.size() || lineNumber == 1; ++lineNumber) {
        const std::string where = path + ":" + std::to_string(lineNumber);
        const std::size_t end = content.find('\n', start);
        // A file cut short (a full disk, a copy broken off) is not a flash.
        if (end == std::string::npos) return where + ": line cut short (no end of line)";
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        if (lineNumber == 1) {
            if (line != kHeader) return path + " is not a state file of this simulator";
            continue;
        }
        const std::vector<std::string> fields = Fields(line);
        if (!fields.empty() && fields[0] == "flash-writes") {
            if (fields.size() != 2 || !ParseNumber(fields[1], 0xFFFFFFFFu, &flashWrites)) {
                return where + ": expected flash-writes COUNT";
            }
            continue;
        }
        std::uint64_t category = 0;
        std::uint64_t setting = 0;
        std::uint64_t value = 0;
        if (fields.size() != 3 || !ParseNumber(fields[0], 0xFFFFFFFFu, &category) ||
            !ParseNumber(fields[1], 0xFFFFFFFFu, &setting) ||
            !ParseNumber(fields[2], UINT64_MAX, &value)) {
            return where + ": expected CATEGORY SETTING VALUE";
        }
        const HvxSimKey key{static_cast<std::uint32_t>(category), static_cast<std::uint32_t>(setting)};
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

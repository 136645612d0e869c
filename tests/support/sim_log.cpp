#include "tests/support/sim_log.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

std::uint32_t Hex(const std::string& text, std::size_t at, std::size_t length) {
    if (text.size() < at + length) return 0;
    return static_cast<std::uint32_t>(std::stoul(text.substr(at, length), nullptr, 16));
}

}  // namespace

// "|.609201R0000FFFFFE11B7.|": STX, address, category, setting, kind, four
// digits of length, the value, two checksum digits, ETX.
std::uint32_t LoggedFrame::Category() const { return Hex(text, 3, 2); }
std::uint32_t LoggedFrame::Setting() const { return Hex(text, 5, 2); }
char LoggedFrame::Kind() const { return text.size() > 7 ? text[7] : '\0'; }

std::uint64_t LoggedFrame::Value() const {
    if (direction != '<' || Kind() != 'R' || text.size() <= 15) return 0;
    return std::stoull(text.substr(12, text.size() - 15), nullptr, 16);
}

std::vector<LoggedFrame> ParseSimLog(const std::string& text) {
    std::vector<LoggedFrame> frames;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto hash = line.find(" #");
        if (hash == std::string::npos) continue;
        std::istringstream head(line.substr(hash + 2));
        LoggedFrame frame;
        if (!(head >> frame.number >> frame.direction)) continue;
        // Hex pairs follow the direction, up to the text column.
        for (std::string word; head >> word && word.size() == 2 && std::isxdigit(static_cast<unsigned char>(word[0])) &&
                               std::isxdigit(static_cast<unsigned char>(word[1]));) {
            frame.bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
        }
        const auto open = line.find("  |");
        const auto close = open == std::string::npos ? open : line.find('|', open + 3);
        if (close != std::string::npos) frame.text = line.substr(open + 3, close - open - 3);
        const auto note = line.find("  (", close == std::string::npos ? hash : close);
        if (note != std::string::npos && line.back() == ')') {
            frame.note = line.substr(note + 3, line.size() - note - 4);
        }
        frame.line = line;
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::string SimLog::Text() const {
    std::ifstream in(m_path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<LoggedFrame> SimLog::Frames() const { return ParseSimLog(Text()); }

std::vector<LoggedFrame> SimLog::Requests() const {
    std::vector<LoggedFrame> requests;
    for (LoggedFrame& frame : Frames()) {
        if (frame.IsRequest() && !frame.text.empty() && frame.note.rfind("dropped", 0) != 0) {
            requests.push_back(std::move(frame));
        }
    }
    return requests;
}

bool SimLog::WaitForRequest(std::chrono::milliseconds deadline) const {
    const auto giveUp = std::chrono::steady_clock::now() + deadline;
    // Watch the folder: the log may not exist yet.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) return false;
    inotify_add_watch(watch, m_path.parent_path().c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE);
    bool seen = false;
    for (;;) {
        seen = !Requests().empty();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        if (seen || left.count() <= 0) break;
        pollfd changed{watch, POLLIN, 0};
        if (poll(&changed, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            while (read(watch, events, sizeof events) > 0) {
            }
        }
    }
    close(watch);
    return seen;
}

std::size_t SimLog::UpgradePartsReceived() const {
    const auto requests = Requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const LoggedFrame& frame) {
        return frame.text.rfind(".608503w", 0) == 0;
    }));
}

std::uint64_t SimLog::Characters() const {
    std::uint64_t characters = 0;
    for (const LoggedFrame& frame : Frames()) characters += frame.bytes.size();
    return characters;
}

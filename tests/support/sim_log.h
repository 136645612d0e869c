// What hvx5170-sim --log wrote: one line per request and per reply,
//   "     1.234 #7 > 02 36 30 ...  |.609201r62.|  (note)"
// read back frame by frame. The simulator flushes each line as it goes, so
// a test may read the log while the simulator runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct LoggedFrame {
    std::uint32_t number = 0;   // the request's number; a reply carries its request's
    char direction = '>';       // '>' a request received, '<' a reply sent
    std::vector<std::uint8_t> bytes;   // the characters on the line
    std::string text;           // the bytes, printable, STX and ETX shown as '.'
    std::string note;           // "dropped: no frame", "rebooting", "no reply", ...
    std::string line;           // the whole line, for messages

    bool IsRequest() const { return direction == '>'; }
    // Fields of a whole frame "|.6091 02R...|": 0 where the text is too short.
    std::uint32_t Category() const;
    std::uint32_t Setting() const;
    char Kind() const;   // 'r', 'w', 'R', ...
    // A read reply's value; 0 for anything else.
    std::uint64_t Value() const;
};

class SimLog {
public:
    explicit SimLog(std::filesystem::path path) : m_path(std::move(path)) {}

    const std::filesystem::path& Path() const { return m_path; }
    // The whole log now; empty when there is none yet.
    std::string Text() const;
    // Every line that logs a frame, in order.
    std::vector<LoggedFrame> Frames() const;
    // The request frames received whole (dropped bytes left out), in order.
    std::vector<LoggedFrame> Requests() const;
    // Characters of every frame logged, both ways: the line's busy time at
    // one character time each.
    std::uint64_t Characters() const;
    // How many firmware parts of a 5170 upgrade it received (writes of 0x85/3).
    std::size_t UpgradePartsReceived() const;
    // Waits until the log holds a request: woken by each write to the log,
    // not by a clock. False when none has come by the deadline.
    bool WaitForRequest(std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

private:
    std::filesystem::path m_path;
};

// The frames of a log's text.
std::vector<LoggedFrame> ParseSimLog(const std::string& text);

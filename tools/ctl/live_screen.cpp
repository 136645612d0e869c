#include "tools/ctl/live_screen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/ctl/ctl_text.h"

namespace {

constexpr const char* kHideCursor = "\x1b[?25l";
constexpr const char* kShowCursor = "\x1b[?25h";
constexpr const char* kEraseLine = "\x1b[K";
constexpr const char* kEraseBelow = "\x1b[J";

constexpr SignalItem kLevels[] = {SignalItem::PowerLevel, SignalItem::Snr,  SignalItem::Mer,
                                  SignalItem::EsN0,       SignalItem::EbN0, SignalItem::LinkMargin};
constexpr SignalItem kRatios[] = {SignalItem::BerPostLdpc, SignalItem::BerPostBch};
constexpr std::size_t kNameWidth = 14;
constexpr std::size_t kValueWidth = 12;
constexpr std::size_t kBarMin = 10, kBarMax = 40;

std::size_t TerminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

std::string Padded(std::string text, std::size_t width, bool right = false) {
    if (text.size() < width) {
        text.insert(right ? 0 : text.size(), width - text.size(), ' ');
    }
    return text;
}

// "[#######     |   ]": the figure filled in, the peak marked with '|'.
std::string Bar(SignalItem item, const SignalValue& value, std::optional<double> peak,
                std::size_t width) {
    std::string cells(width, ' ');
    if (value.figure) {
        const auto filled = static_cast<std::size_t>(std::lround(BarFraction(item, *value.figure) * width));
        std::fill_n(cells.begin(), filled, '#');
    }
    if (peak) {
        const auto at = static_cast<std::size_t>(std::lround(BarFraction(item, *peak) * width));
        cells[std::min(width - 1, at > 0 ? at - 1 : 0)] = '|';
    }
    return "[" + cells + "]";
}

std::string LockLine(const SignalReading& reading, bool colour) {
    std::string line = Padded("Lock", kNameWidth);
    const SignalValue& lock = reading[SignalItem::Lock];
    if (lock.read) {
        const char* word = reading.Locked() ? "LOCKED" : "NO LOCK";
        line += colour ? std::string(reading.Locked() ? "\x1b[1;32m" : "\x1b[1;31m") + word + "\x1b[0m"
                       : std::string(word);
    }
    for (SignalItem item : {SignalItem::Modulation, SignalItem::CodeRate}) {
        if (reading[item].read) line += "  " + ToUtf8(reading[item].text);
    }
    return line;
}

// Cuts a line to the terminal's width, so that nothing wraps and the block
// keeps its height. Escape sequences take no columns.
std::string Fitted(const std::string& line, std::size_t columns) {
    std::string out;
    std::size_t shown = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b') {   // a colour: ESC [ ... m
            const std::size_t end = line.find('m', i);
            if (end == std::string::npos) break;
            out += line.substr(i, end - i + 1);
            i = end;
            continue;
        }
        if (shown + 1 >= columns) continue;
        out += line[i];
        ++shown;
    }
    return out;
}

}  // namespace

std::vector<std::string> LiveBlock(const std::string& portText, const SignalReading& reading,
                                   const SignalPeaks& peaks, double readingsPerSecond,
                                   std::size_t columns, bool colour) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f readings/s", readingsPerSecond);
    std::vector<std::string> lines;
    lines.push_back("hvx5170ctl monitor  " + portText + "  " + rate + "  " +
                    std::string(1, LiveScreen::kQuitKey) + ": quit");
    lines.push_back(LockLine(reading, colour));
    const std::size_t fixed = kNameWidth + kValueWidth + 2 + 2 + 6 + kValueWidth;
    const std::size_t barWidth =
        std::clamp(columns > fixed + kBarMin ? columns - fixed - 1 : kBarMin, kBarMin, kBarMax);
    for (SignalItem item : kLevels) {
        const SignalValue& value = reading[item];
        const std::optional<double> peak = peaks.Peak(item);
        std::string line = Padded(ToUtf8(SignalItemName(item)), kNameWidth) +
                           Padded(ToUtf8(value.text), kValueWidth, true) + "  " +
                           Bar(item, value, peak, barWidth);
        if (peak) {
            char peakText[32];
            std::snprintf(peakText, sizeof peakText, "%.2f%s", *peak,
                          ToUtf8(SignalItemUnit(item)).c_str());
            line += "  peak " + std::string(peakText);
        }
        lines.push_back(line);
    }
    for (SignalItem item : kRatios) {
        lines.push_back(Padded(ToUtf8(SignalItemName(item)), kNameWidth) +
                        Padded(ToUtf8(reading[item].text), kValueWidth, true));
    }
    lines.push_back(Padded("Reading", kNameWidth) +
                    Padded(reading.result == HVX_OK ? "OK" : HvxResultName(reading.result),
                           kValueWidth, true));
    for (std::string& line : lines) line = Fitted(line, columns);
    return lines;
}

LiveScreen::LiveScreen(std::string portText) : m_portText(std::move(portText)) {
    const char* term = std::getenv("TERM");
    m_colour = term != nullptr && std::strcmp(term, "dumb") != 0 && std::getenv("NO_COLOR") == nullptr;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_savedKeyboard) == 0) {
        termios keys = m_savedKeyboard;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));   // Ctrl-C still interrupts
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        m_keyboard = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    std::fputs(kHideCursor, stdout);
    std::fflush(stdout);
}

LiveScreen::~LiveScreen() {
    std::fputs(kShowCursor, stdout);
    std::fflush(stdout);
    if (m_keyboard) tcsetattr(STDIN_FILENO, TCSANOW, &m_savedKeyboard);
}

void LiveScreen::Erase() {
    if (m_lines.empty()) return;
    // Back to the block's first line; everything below it goes.
    std::printf("\r\x1b[%zuA%s", m_lines.size(), kEraseBelow);
}

void LiveScreen::Put(const std::vector<std::string>& lines) {
    std::string text;
    if (!m_lines.empty()) {
        text += "\r\x1b[" + std::to_string(m_lines.size()) + "A";
    }
    for (const std::string& line : lines) text += line + kEraseLine + "\n";
    if (lines.size() < m_lines.size()) text += kEraseBelow;
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    m_lines = lines;
}

void LiveScreen::Draw(const SignalReading& reading, const SignalPeaks& peaks,
                      double readingsPerSecond) {
    Put(LiveBlock(m_portText, reading, peaks, readingsPerSecond, TerminalColumns(), m_colour));
}

void LiveScreen::Note(std::string_view text) {
    Erase();
    std::fflush(stdout);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    const std::vector<std::string> lines = std::move(m_lines);
    m_lines.clear();
    Put(lines);
}

bool LiveScreen::QuitTyped() {
    if (!m_keyboard) return false;
    char keys[64];
    bool quit = false;
    for (ssize_t n; (n = read(STDIN_FILENO, keys, sizeof keys)) > 0;) {
        quit = quit || std::find_if(keys, keys + n, [](char key) {
                           return key == LiveScreen::kQuitKey || key == 'Q';
                       }) != keys + n;
    }
    return quit;
}

#include "tools/ctl/live_screen.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "display/utf8_text.h"
#include "tools/ctl/ctl_output.h"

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

TerminalSize SizeOfTerminal() {
    winsize size{};
    TerminalSize terminal;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
        if (size.ws_col > 0) terminal.columns = size.ws_col;
        if (size.ws_row > 0) terminal.rows = size.ws_row;
    }
    return terminal;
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

// The first header that fits: all of it, then without the program's name,
// then without the rate, then the port's end. "q: quit" stays in every one.
std::string Header(const std::string& portText, double readingsPerSecond, std::size_t width) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f readings/s", readingsPerSecond);
    const std::string quit = std::string(1, LiveScreen::kQuitKey) + ": quit";
    const std::string forms[] = {
        "hvx5170ctl monitor  " + portText + "  " + rate + "  " + quit,
        portText + "  " + rate + "  " + quit,
        portText + "  " + quit,
    };
    for (const std::string& form : forms) {
        if (form.size() <= width) return form;
    }
    const std::size_t room = width > quit.size() + 5 ? width - quit.size() - 5 : 0;
    return (room > 0 ? "..." + portText.substr(portText.size() - std::min(room, portText.size())) + "  " : "") + quit;
}

// The lines left out first when the terminal has too few rows.
constexpr SignalItem kLeftOutFirst[] = {SignalItem::BerPostBch, SignalItem::BerPostLdpc,
                                        SignalItem::LinkMargin, SignalItem::EbN0,
                                        SignalItem::EsN0,       SignalItem::PowerLevel,
                                        SignalItem::Mer,        SignalItem::Snr};

}  // namespace

std::vector<std::string> LiveBlock(const std::string& portText, const SignalReading& reading,
                                   const SignalPeaks& peaks, double readingsPerSecond,
                                   TerminalSize size, bool colour) {
    const std::size_t columns = std::max<std::size_t>(size.columns, 2);
    const std::size_t width = columns - 1;
    const std::size_t fixed = kNameWidth + kValueWidth + 2 + 2 + 6 + kValueWidth;
    const bool bars = columns > fixed + kBarMin;
    const bool peaksShown = width >= kNameWidth + kValueWidth + 7 + kValueWidth;
    const std::size_t barWidth = bars ? std::clamp(columns - fixed - 1, kBarMin, kBarMax) : 0;

    // Each line with the item it shows (Lock for the lines always kept).
    std::vector<std::pair<SignalItem, std::string>> lines;
    lines.emplace_back(SignalItem::Lock, Header(portText, readingsPerSecond, width));
    lines.emplace_back(SignalItem::Lock, LockLine(reading, colour));
    for (SignalItem item : kLevels) {
        const SignalValue& value = reading[item];
        const std::optional<double> peak = peaks.Peak(item);
        std::string line = Padded(ToUtf8(SignalItemName(item)), kNameWidth) +
                           Padded(ToUtf8(value.text), kValueWidth, true);
        if (bars) line += "  " + Bar(item, value, peak, barWidth);
        if (peak && peaksShown) {
            char peakText[32];
            std::snprintf(peakText, sizeof peakText, "%.2f%s", *peak,
                          ToUtf8(SignalItemUnit(item)).c_str());
            line += "  peak " + std::string(peakText);
        }
        lines.emplace_back(item, line);
    }
    for (SignalItem item : kRatios) {
        lines.emplace_back(item, Padded(ToUtf8(SignalItemName(item)), kNameWidth) +
                                     Padded(ToUtf8(reading[item].text), kValueWidth, true));
    }
    lines.emplace_back(SignalItem::Lock,
                       Padded("Reading", kNameWidth) +
                           Padded(reading.result == HVX_OK ? "OK" : HvxResultName(reading.result),
                                  kValueWidth, true));

    // The cursor stays on the row below the block: at most rows - 1 lines.
    const std::size_t most = std::max<std::size_t>(size.rows, 2) - 1;
    for (SignalItem item : kLeftOutFirst) {
        if (lines.size() <= most) break;
        lines.erase(std::find_if(lines.begin(), lines.end(),
                                 [item](const auto& line) { return line.first == item; }));
    }
    if (lines.size() > most) lines.resize(most);

    std::vector<std::string> block;
    for (const auto& line : lines) block.push_back(Fitted(line.second, columns));
    return block;
}

LiveScreen::LiveScreen(std::string portText) : m_portText(std::move(portText)) {
    const char* term = std::getenv("TERM");
    m_dumb = term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
    // NO_COLOR (no-color.org): set to anything but empty, no colours.
    const char* noColour = std::getenv("NO_COLOR");
    m_colour = !m_dumb && (noColour == nullptr || *noColour == '\0');
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_savedKeyboard) == 0) {
        termios keys = m_savedKeyboard;
        keys.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));   // Ctrl-C still interrupts
        keys.c_cc[VMIN] = 0;
        keys.c_cc[VTIME] = 0;
        m_keyboard = tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
    }
    if (!m_dumb) {
        std::fputs(kHideCursor, stdout);
        FlushResults();
    }
}

LiveScreen::~LiveScreen() {
    if (!m_dumb) {
        std::fputs(kShowCursor, stdout);
        FlushResults();
    }
    if (m_keyboard) tcsetattr(STDIN_FILENO, TCSANOW, &m_savedKeyboard);
}

void LiveScreen::Erase() {
    if (m_lines.empty() || m_dumb) return;
    // Back to the block's first line; everything below it goes.
    std::printf("\r\x1b[%zuA%s", m_lines.size(), kEraseBelow);
}

void LiveScreen::Put(const std::vector<std::string>& lines) {
    std::string text;
    if (m_dumb) {
        // No redrawing: one block after the other, a blank line between.
        for (const std::string& line : lines) text += line + "\n";
        text += "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        FlushResults();
        m_lines.clear();
        return;
    }
    if (!m_lines.empty()) {
        text += "\r\x1b[" + std::to_string(m_lines.size()) + "A";
    }
    for (const std::string& line : lines) text += line + kEraseLine + "\n";
    if (lines.size() < m_lines.size()) text += kEraseBelow;
    std::fwrite(text.data(), 1, text.size(), stdout);
    FlushResults();
    m_lines = lines;
}

void LiveScreen::Draw(const SignalReading& reading, const SignalPeaks& peaks,
                      double readingsPerSecond) {
    TerminalSize size = SizeOfTerminal();
    if (m_dumb) size.rows = std::numeric_limits<std::size_t>::max();   // nothing redrawn
    Put(LiveBlock(m_portText, reading, peaks, readingsPerSecond, size, m_colour));
}

void LiveScreen::Note(std::string_view text) {
    if (m_dumb) {
        FlushResults();
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
        return;
    }
    Erase();
    FlushResults();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fflush(stderr);
    const std::vector<std::string> lines = std::move(m_lines);
    m_lines.clear();
    Put(lines);
}

bool LiveScreen::TakeResumeTyped() { return std::exchange(m_resumeTyped, false); }

bool LiveScreen::QuitTyped() {
    if (!m_keyboard) return false;
    // With VMIN and VTIME 0 a read of nothing returns 0 whether or not the
    // terminal is there: poll tells a hang-up apart.
    pollfd keyboard{STDIN_FILENO, POLLIN, 0};
    if (poll(&keyboard, 1, 0) < 0 || (keyboard.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return true;
    }
    char keys[64];
    bool quit = false;
    ssize_t n = 0;
    while ((n = read(STDIN_FILENO, keys, sizeof keys)) > 0) {
        quit = quit || std::find_if(keys, keys + n, [](char key) {
                           return key == LiveScreen::kQuitKey || key == 'Q';
                       }) != keys + n;
        m_resumeTyped = m_resumeTyped || std::find_if(keys, keys + n, [](char key) {
                                             return key == LiveScreen::kResumeKey || key == 'R';
                                         }) != keys + n;
    }
    return quit || (n < 0 && errno != EAGAIN && errno != EINTR);   // EIO: the terminal has gone
}

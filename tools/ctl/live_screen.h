// monitor --live: one block on the terminal, redrawn in place on every
// reading, with the keyboard read key by key for the key that quits.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "panels/signal_monitor.h"

struct TerminalSize {
    std::size_t columns = 80;
    std::size_t rows = 24;
};

// The block's lines for one reading, each at most `columns` - 1 wide and at
// most `rows` - 1 of them, so that nothing wraps or scrolls and the block can
// be redrawn in place. A small terminal gets less: the header shortened (it
// keeps "q: quit"), then the peaks and the bars left out, then the least
// telling lines (the ratios, then the levels after SNR and MER).
std::vector<std::string> LiveBlock(const std::string& portText, const SignalReading& reading,
                                   const SignalPeaks& peaks, double readingsPerSecond,
                                   TerminalSize size, bool colour);

class LiveScreen {
public:
    static constexpr char kQuitKey = 'q';
    // Takes the line back after another client of the terminal server took it.
    static constexpr char kResumeKey = 'r';

    explicit LiveScreen(std::string portText);
    // Leaves the last block on the screen, the cursor below it, the keyboard
    // as it was.
    ~LiveScreen();
    LiveScreen(const LiveScreen&) = delete;
    LiveScreen& operator=(const LiveScreen&) = delete;

    void Draw(const SignalReading& reading, const SignalPeaks& peaks, double readingsPerSecond);
    // A note on stderr above the block, which is then drawn again below it.
    void Note(std::string_view text);

    // The keyboard's descriptor to wait on; -1 when stdin is no terminal.
    int KeyboardFd() const { return m_keyboard ? 0 : -1; }
    // Takes the keys typed so far; true when one of them quits, and when the
    // terminal has gone (hung up, closed): nobody is left to watch.
    bool QuitTyped();
    // Whether kResumeKey was among the keys QuitTyped took since the last call.
    bool TakeResumeTyped();

private:
    void Erase();
    void Put(const std::vector<std::string>& lines);

    std::string m_portText;
    bool m_keyboard = false;
    bool m_colour = false;
    // TERM=dumb or unset: no escape codes; each block follows the last one.
    bool m_dumb = false;
    termios m_savedKeyboard{};
    std::vector<std::string> m_lines;   // on the screen now
    bool m_resumeTyped = false;
};

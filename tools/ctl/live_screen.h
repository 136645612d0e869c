// monitor --live: one block on the terminal, redrawn in place on every
// reading, with the keyboard read key by key for the key that quits.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

#include "panels/signal_monitor.h"

// The block's lines for one reading, each at most `columns` - 1 wide.
std::vector<std::string> LiveBlock(const std::string& portText, const SignalReading& reading,
                                   const SignalPeaks& peaks, double readingsPerSecond,
                                   std::size_t columns, bool colour);

class LiveScreen {
public:
    static constexpr char kQuitKey = 'q';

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
    // Takes the keys typed so far; true when one of them quits.
    bool QuitTyped();

private:
    void Erase();
    void Put(const std::vector<std::string>& lines);

    std::string m_portText;
    bool m_keyboard = false;
    bool m_colour = false;
    termios m_savedKeyboard{};
    std::vector<std::string> m_lines;   // on the screen now
};

// hvx5170ctl on a real pseudo-terminal (stdin, stdout and stderr), and the
// screen that a terminal shows after the bytes it was sent.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/ctl/ctl_process.h"

// The rows a terminal shows, for the few controls a redrawn block uses:
// carriage return, line feed, cursor up (ESC [ n A), erase to the end of the
// line (ESC [ K) and below (ESC [ J); colours and cursor visibility ignored.
class Screen {
public:
    void Feed(const std::string& bytes);
    const std::vector<std::string>& Rows() const { return m_rows; }
    // The row that begins with `start`; empty when none does.
    std::string RowStartingWith(const std::string& start) const;

private:
    std::vector<std::string> m_rows{""};
    std::size_t m_row = 0;
    std::size_t m_column = 0;
};

struct TerminalOptions {
    unsigned short columns = 0;   // 0: the size left unset, as a bare pty has it
    unsigned short rows = 0;
    // The terminal is the program's controlling terminal (it leads a session
    // of its own), so that a hang-up sends it SIGHUP, as closing a window does.
    bool controlling = false;
};

class TerminalProcess {
public:
    TerminalProcess(const std::vector<std::string>& argv, const Environment& overrides,
                    TerminalOptions options = {});
    ~TerminalProcess();
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    void Signal(int signal) const;
    // Types on the terminal's keyboard.
    void Type(const std::string& keys) const;
    // Reads what the program writes until `text` has appeared in it (false
    // when the program ended or 20 s passed first).
    bool WaitFor(const std::string& text);
    // Everything written until the program ends, and its exit status (-1
    // after a signal).
    int Finish();
    // The terminal goes away, as when its window is closed: the master side
    // is closed and the program's reads and writes on it fail.
    void HangUp();
    // After HangUp: waits for the program to end (at most 20 s); its exit
    // status, -1 after a signal, kStillRunning when it did not end.
    static constexpr int kStillRunning = -2;
    int WaitForEnd();
    const std::string& Output() const { return m_output; }

private:
    bool ReadSome(int timeoutMs);

    pid_t m_pid = -1;
    int m_exit = -1;
    int m_master = -1;
    std::string m_output;
};

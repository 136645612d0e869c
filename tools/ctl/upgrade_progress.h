// How an upgrade's progress reaches stderr: on a terminal one line that is
// redrawn (phase, percentage, bytes sent, rate, time left); elsewhere the dialog's
// progress texts, one line per change. Other status texts pass as lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "panels/panel_view.h"

class UpgradeProgress {
public:
    UpgradeProgress(bool terminal, std::uint64_t fileSize);
    ~UpgradeProgress();
    UpgradeProgress(const UpgradeProgress&) = delete;
    UpgradeProgress& operator=(const UpgradeProgress&) = delete;

    // The view's status sink: texts other than progress.
    void Status(const std::wstring& text);
    // The view's progress sink.
    void Progress(const UpgradeReport& report);
    // Ends the progress line on a terminal.
    void EndLine();

private:
    void Redraw(const UpgradeReport& report);
    // "  M:SS left" at the upload's rate so far; empty before there is one.
    std::string TimeLeftText(std::uint64_t sent) const;

    using Clock = std::chrono::steady_clock;
    bool m_terminal;
    std::uint64_t m_fileSize;
    std::wstring m_lastText;
    bool m_lineOpen = false;
    std::string m_lastLine;
    Clock::time_point m_uploadStart = Clock::now();
    double m_bytesPerSecond = 0;
};

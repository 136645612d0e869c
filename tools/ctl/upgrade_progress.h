// How an upgrade's progress reaches stderr: on a terminal one line that is
// redrawn (phase, percentage, bytes sent, rate, time left); elsewhere the dialog's
// progress texts, one line per change. Other status texts pass as lines.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class Hvx5170UtilAppCore;

class UpgradeProgress {
public:
    UpgradeProgress(const Hvx5170UtilAppCore& app, bool terminal, std::uint64_t fileSize);
    ~UpgradeProgress();
    UpgradeProgress(const UpgradeProgress&) = delete;
    UpgradeProgress& operator=(const UpgradeProgress&) = delete;

    // The view's status sink.
    void Status(const std::wstring& text);
    // Ends the progress line on a terminal.
    void EndLine();

private:
    struct Report {
        std::wstring phase;
        std::int32_t progress;
    };
    // A "Firmware upgrade current phase: ..." text taken apart; none for others.
    static std::optional<Report> ParseReport(const std::wstring& text);
    void Redraw(const Report& report);
    // "  M:SS left" at the upload's rate so far; empty before there is one.
    std::string TimeLeftText(std::uint64_t sent) const;

    using Clock = std::chrono::steady_clock;
    const Hvx5170UtilAppCore& m_app;
    bool m_terminal;
    std::uint64_t m_fileSize;
    std::wstring m_lastText;
    bool m_lineOpen = false;
    std::string m_lastLine;
    Clock::time_point m_uploadStart = Clock::now();
    double m_bytesPerSecond = 0;
};

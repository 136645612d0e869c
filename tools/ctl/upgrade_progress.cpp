#include "tools/ctl/upgrade_progress.h"

#include <cstdio>

#include "display/firmware_text.h"
#include "display/utf8_text.h"
#include "tools/ctl/ctl_view.h"

UpgradeProgress::UpgradeProgress(bool terminal, std::uint64_t fileSize)
    : m_terminal(terminal), m_fileSize(fileSize) {}

UpgradeProgress::~UpgradeProgress() { EndLine(); }

void UpgradeProgress::Status(const std::wstring& text) {
    EndLine();
    PrintStatusLine(text);
}

void UpgradeProgress::Progress(const UpgradeReport& report) {
    if (m_terminal) {
        Redraw(report);
        return;
    }
    // The programming poll repeats its progress: one line per change.
    const std::wstring text = FirmwareProgressText(report.phase, report.progress);
    if (text != m_lastText) {
        PrintStatusLine(text);
    }
    m_lastText = text;
}

void UpgradeProgress::Redraw(const UpgradeReport& report) {
    const std::uint64_t sent = report.bytesRead;
    if (report.phase == HVX_PHASE_INIT) {
        m_uploadStart = Clock::now();   // the upload begins after the last Init report
    } else if (report.phase == HVX_PHASE_UPLOADING) {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_uploadStart).count();
        if (seconds > 0) {
            m_bytesPerSecond = static_cast<double>(sent) / seconds;
        }
    }
    char line[192];
    std::snprintf(line, sizeof line, "%-11s %4d%%  %llu/%llu bytes  %.1f kB/s%s",
                  ToUtf8(FirmwarePhaseName(report.phase)).c_str(), report.progress,
                  static_cast<unsigned long long>(sent), static_cast<unsigned long long>(m_fileSize),
                  m_bytesPerSecond / 1000.0,
                  report.phase == HVX_PHASE_UPLOADING ? TimeLeftText(sent).c_str() : "");
    if (line == m_lastLine) {
        return;
    }
    m_lastLine = line;
    std::fprintf(stderr, "\r%s\x1b[K", line);
    std::fflush(stderr);
    m_lineOpen = true;
}

std::string UpgradeProgress::TimeLeftText(std::uint64_t sent) const {
    if (m_bytesPerSecond <= 0 || sent >= m_fileSize) {
        return {};
    }
    const auto seconds =
        static_cast<unsigned long long>(static_cast<double>(m_fileSize - sent) / m_bytesPerSecond + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "  %llu:%02llu left", seconds / 60, seconds % 60);
    return text;
}

void UpgradeProgress::EndLine() {
    if (m_lineOpen) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_lineOpen = false;
        m_lastLine.clear();
    }
}

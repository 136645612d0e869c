#include "tools/ctl/upgrade_progress.h"

#include <cstdio>
#include <string_view>

#include "display/firmware_text.h"
#include "serial/hvx_app_core.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"

namespace {

// Phases 0 to 3 and one past them, whose name is the unknown phase's.
constexpr std::uint32_t kPhaseTexts = 5;

std::uint64_t BytesRead(const Hvx5170UtilAppCore& app) {
    if (!app.m_firmwareFile) {
        return 0;
    }
    const std::streamoff position = app.m_firmwareFile->tellg();
    return position > 0 ? static_cast<std::uint64_t>(position) : 0;
}

}  // namespace

UpgradeProgress::UpgradeProgress(const Hvx5170UtilAppCore& app, bool terminal, std::uint64_t fileSize)
    : m_app(app), m_terminal(terminal), m_fileSize(fileSize) {}

UpgradeProgress::~UpgradeProgress() { EndLine(); }

std::optional<UpgradeProgress::Report> UpgradeProgress::ParseReport(const std::wstring& text) {
    for (std::uint32_t phase = 0; phase < kPhaseTexts; ++phase) {
        // The text with progress 0, less its "0", is what precedes the number.
        std::wstring prefix = FirmwareProgressText(phase, 0);
        prefix.pop_back();
        if (text.size() <= prefix.size() || text.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        try {
            std::size_t used = 0;
            const int progress = std::stoi(text.substr(prefix.size()), &used);
            if (used == text.size() - prefix.size()) {
                return Report{FirmwarePhaseName(phase), progress};
            }
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

void UpgradeProgress::Status(const std::wstring& text) {
    const std::optional<Report> report = ParseReport(text);
    if (!report) {
        EndLine();
        PrintStatusLine(text);
        return;
    }
    if (!m_terminal) {
        // The programming poll repeats its progress: one line per change.
        if (text != m_lastText) {
            PrintStatusLine(text);
        }
        m_lastText = text;
        return;
    }
    Redraw(*report);
}

void UpgradeProgress::Redraw(const Report& report) {
    const std::uint64_t sent = BytesRead(m_app);
    const std::wstring_view phase = report.phase;
    if (phase == FirmwarePhaseName(0)) {
        m_uploadStart = Clock::now();   // the upload begins after the last Init report
    } else if (phase == FirmwarePhaseName(1)) {
        const double seconds = std::chrono::duration<double>(Clock::now() - m_uploadStart).count();
        if (seconds > 0) {
            m_bytesPerSecond = static_cast<double>(sent) / seconds;
        }
    }
    char line[192];
    std::snprintf(line, sizeof line, "%-11s %4d%%  %llu/%llu bytes  %.1f kB/s%s",
                  ToUtf8(phase).c_str(), report.progress, static_cast<unsigned long long>(sent),
                  static_cast<unsigned long long>(m_fileSize), m_bytesPerSecond / 1000.0,
                  phase == FirmwarePhaseName(1) ? TimeLeftText(sent).c_str() : "");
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

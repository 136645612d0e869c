// The "Signal monitor" window: the main window's live companion for pointing a
// dish. It reads lock, modulation, code rate, power level, SNR, MER and link
// margin at a chosen pace and shows them large, with bars, peak marks and a
// trend. Each reading goes through the main window's flow gate like a flow:
// while a flow runs the monitor skips its tick. It reads only while it can be seen,
// shows a failed reading's code in place of an error box, and after an unplug
// reopens the port once the module answers again. The port itself is the main
// window's: the window tells it when the line goes and when it is back.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QTimer>
#include <QWidget>

#include "panels/flow_gate.h"
#include "panels/signal_monitor.h"

class AlignmentTone;
class Hvx5170UtilApp;
class LevelBar;
class LockLamp;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class SignalTrend;

class SignalMonitorWindow : public QWidget {
    Q_OBJECT
public:
    // The figures with big numbers and bars, top to bottom.
    static constexpr std::array<SignalItem, 4> kFigures{SignalItem::PowerLevel, SignalItem::Snr,
                                                       SignalItem::Mer, SignalItem::LinkMargin};
    static constexpr std::array<int, 4> kReadingsPerSecond{1, 2, 4, 10};
    static constexpr int kDefaultReadingsPerSecond = 4;
    // Its size and place in the profile, as QWidget::saveGeometry() gives them.
    static constexpr const char* kGeometryKey = "SignalMonitor/Geometry";

    // What the window tells the main window, which owns the port.
    struct PortOwner {
        // The line has gone and the port is closed (why: for people).
        std::function<void(const QString& why)> lineLost;
        // The module answers on the reopened port: connect as choosing the
        // port does, mode read and panels refreshed.
        std::function<void()> lineBack;
    };

    SignalMonitorWindow(FlowGate& gate, Hvx5170UtilApp& app, PortOwner owner, QWidget* parent);
    ~SignalMonitorWindow() override;

    void SetReadingsPerSecond(int perSecond);
    bool IsPolling() const { return m_tick.isActive(); }
    void ResetPeaks();

    // What the window shows (for the tests and the screenshot script).
    const LockLamp& Lamp() const { return *m_lamp; }
    QString FigureText(SignalItem item) const;
    const LevelBar& Bar(SignalItem item) const;
    std::optional<double> Peak(SignalItem item) const { return m_peaks.Peak(item); }
    QString ModulationText() const;
    QString CodeRateText() const;
    QString NoteText() const;
    QString RateText() const;
    const SignalTrend& Trend() const { return *m_trend; }
    // Everything the window shows, inside its scroll area.
    const QWidget& Contents() const { return *m_contents; }
    const QCheckBox& ToneSwitch() const { return *m_toneSwitch; }
    QString ToneReason() const;
    // The figures, rate and lamp are those of a reading that is not the
    // latest attempt's: greyed, and the rate says since when.
    bool ShowsStale() const { return m_stale; }

    // Called after each reading with the reading (tests, benchmarks).
    std::function<void(const SignalReading&)> m_readingHook;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void changeEvent(QEvent* event) override;

private:
    void BuildLayout();
    // The first time it opens: where it was last, or beside the main window.
    void Place();
    void RememberPlace();
    QWidget* BuildFigures();
    QWidget* BuildFooter();
    void UpdatePolling();
    void OnTick();
    void TakeReading(std::uint64_t nowMs);
    void TryReconnect(std::uint64_t nowMs);
    void TakeLineBack();
    void Show(const SignalReading& reading);
    void ShowFigure(std::size_t row, const SignalReading& reading);
    void ShowAge();
    void ShowStale(bool stale);
    // The note under the figures and its cause; a reading that succeeds
    // clears any note but the line's return.
    enum class Note { None, NoModule, ReadingFailed, LineLost, LineBack };
    void SetNote(Note cause, const QString& text);
    std::uint64_t NowMs() const;

    FlowGate& m_gate;
    PortOwner m_owner;
    Hvx5170UtilApp& m_app;
    const SignalReadingSet m_set;
    SignalPeaks m_peaks;
    ReadingRate m_rate;
    std::unique_ptr<LineKeeper> m_keeper;
    std::unique_ptr<AlignmentTone> m_tone;
    QTimer m_tick;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    std::optional<std::uint64_t> m_lastReadingMs;
    bool m_stale = false;
    bool m_placed = false;
    Note m_noteCause = Note::None;

    QWidget* m_contents = nullptr;
    LockLamp* m_lamp = nullptr;
    std::array<QLabel*, kFigures.size()> m_values{};
    std::array<LevelBar*, kFigures.size()> m_bars{};
    std::array<QLabel*, kFigures.size()> m_peakTexts{};
    QLabel* m_modulation = nullptr;
    QLabel* m_codeRate = nullptr;
    SignalTrend* m_trend = nullptr;
    QComboBox* m_window = nullptr;
    QComboBox* m_pace = nullptr;
    QLabel* m_rateText = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_note = nullptr;
    // Shown while another client of the terminal server has taken the
    // device: the line is not taken back unasked.
    QPushButton* m_takeBack = nullptr;
    QCheckBox* m_toneSwitch = nullptr;
    QLabel* m_toneReason = nullptr;
};

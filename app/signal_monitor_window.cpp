#include "app/signal_monitor_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

#include "app/alignment_tone.h"
#include "app/hvx5170util_app.h"
#include "app/signal_trend.h"
#include "app/window_placement.h"
#include "panels/panel_flows.h"
#include "controls/level_bar.h"
#include "controls/lock_lamp.h"
#include "resources/profile_key.h"

namespace {

QString Text(const std::wstring& text) { return QString::fromStdWString(text); }

QFont Scaled(QFont font, double factor, bool bold)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(Scaled(label->font(), 1.2, false));
    return label;
}

}  // namespace

SignalMonitorWindow::SignalMonitorWindow(FlowGate& gate, Hvx5170UtilApp& app, PortOwner owner, QWidget* parent)
    : QWidget(parent, Qt::Window), m_gate(gate), m_owner(std::move(owner)), m_app(app),
      m_set{SignalItem::Lock,  SignalItem::Modulation, SignalItem::CodeRate,  SignalItem::PowerLevel,
            SignalItem::Snr,   SignalItem::Mer,        SignalItem::LinkMargin},
      m_tone(std::make_unique<AlignmentTone>())
{
    setWindowTitle(QStringLiteral("Signal monitor"));
    if (parent != nullptr)
        setWindowIcon(parent->windowIcon());
    // The port in use at the time of the attempt, opened quietly: the main
    // window hears of it only once the module answers.
    m_keeper = std::make_unique<LineKeeper>(m_app, m_app.m_portName, [this] {
        return m_app.OpenComPort(PortNameToOpen(m_app.m_portName)) == 0;
    });
    BuildLayout();
    connect(&m_tick, &QTimer::timeout, this, &SignalMonitorWindow::OnTick);
    SetReadingsPerSecond(kDefaultReadingsPerSecond);
}

SignalMonitorWindow::~SignalMonitorWindow()
{
    RememberPlace();
}

void SignalMonitorWindow::BuildLayout()
{
    auto* top = new QHBoxLayout;
    m_lamp = new LockLamp(this);
    top->addWidget(m_lamp, 1);
    auto* codes = new QGridLayout;
    m_modulation = new QLabel(this);
    m_codeRate = new QLabel(this);
    for (QLabel* label : {m_modulation, m_codeRate})
        label->setFont(Scaled(label->font(), 1.6, true));
    codes->addWidget(Caption(QStringLiteral("Modulation"), this), 0, 0);
    codes->addWidget(m_modulation, 0, 1);
    codes->addWidget(Caption(QStringLiteral("Code rate"), this), 1, 0);
    codes->addWidget(m_codeRate, 1, 1);
    top->addLayout(codes);

    auto* trendBar = new QHBoxLayout;
    trendBar->addWidget(new QLabel(QStringLiteral("Trend of SNR and power level over"), this));
    m_window = new QComboBox(this);
    for (int minutes : {1, 5, 15})
        m_window->addItem(QStringLiteral("%1 min").arg(minutes), minutes);
    trendBar->addWidget(m_window);
    trendBar->addStretch(1);
    m_trend = new SignalTrend(this);
    connect(m_window, &QComboBox::currentIndexChanged, this,
            [this] { m_trend->SetWindowMinutes(m_window->currentData().toInt()); });

    m_contents = new QWidget(this);
    auto* layout = new QVBoxLayout(m_contents);
    layout->addLayout(top);
    layout->addWidget(BuildFigures());
    layout->addLayout(trendBar);
    layout->addWidget(m_trend, 1);
    layout->addWidget(BuildFooter());
    // On a screen too small for all of it (a laptop at 200 %), it scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_contents);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

namespace {

QSettings Profile()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kProfileOrganisation),
                     QString::fromLatin1(kProfileApplication));
}

}  // namespace

void SignalMonitorWindow::Place()
{
    m_placed = true;
    if (restoreGeometry(Profile().value(QLatin1String(kGeometryKey)).toByteArray()))
        return;
    QWidget* main = parentWidget();
    const QScreen* display = main != nullptr ? main->screen() : screen();
    if (display == nullptr) {
        resize(640, 720);
        return;
    }
    // The window manager frames it as it framed the main window (a window
    // not yet shown knows nothing of its frame). The client rectangle is set:
    // the frame goes around it.
    const QRect mainFrame = main != nullptr ? main->frameGeometry() : QRect();
    const QRect mainClient = main != nullptr ? main->geometry() : QRect();
    const QMargins decoration(mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
                              mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
    const QSize extra(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
    const QRect frame = PlaceBeside(display->availableGeometry(), mainFrame, QSize(640, 720) + extra,
                                    m_contents->minimumSizeHint() + extra);
    setGeometry(frame.marginsRemoved(decoration));
}

// Kept when the window closes, or goes with the main window.
void SignalMonitorWindow::RememberPlace()
{
    if (m_placed)
        Profile().setValue(QLatin1String(kGeometryKey), saveGeometry());
}

QWidget* SignalMonitorWindow::BuildFigures()
{
    auto* figures = new QWidget(this);
    auto* grid = new QGridLayout(figures);
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t row = 0; row < kFigures.size(); ++row) {
        const int r = static_cast<int>(row);
        m_values[row] = new QLabel(figures);
        m_values[row]->setFont(Scaled(m_values[row]->font(), 2.4, true));
        m_values[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_values[row]->setMinimumWidth(m_values[row]->fontMetrics().horizontalAdvance(QStringLiteral("-000.00dBmV")));
        m_bars[row] = new LevelBar(figures);
        m_peakTexts[row] = new QLabel(figures);
        m_peakTexts[row]->setMinimumWidth(m_peakTexts[row]->fontMetrics().horizontalAdvance(QStringLiteral("peak -000.00dBmV")));
        grid->addWidget(Caption(Text(SignalItemName(kFigures[row])), figures), r, 0);
        grid->addWidget(m_values[row], r, 1);
        grid->addWidget(m_bars[row], r, 2);
        grid->addWidget(m_peakTexts[row], r, 3);
    }
    grid->setColumnStretch(2, 1);
    auto* reset = new QPushButton(QStringLiteral("&Reset peaks"), figures);
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &SignalMonitorWindow::ResetPeaks);
    grid->addWidget(reset, static_cast<int>(kFigures.size()), 3);
    return figures;
}

QWidget* SignalMonitorWindow::BuildFooter()
{
    auto* footer = new QWidget(this);
    m_pace = new QComboBox(footer);
    for (int perSecond : kReadingsPerSecond)
        m_pace->addItem(QStringLiteral("%1 readings/s").arg(perSecond), perSecond);
    connect(m_pace, &QComboBox::activated, this,
            [this] { SetReadingsPerSecond(m_pace->currentData().toInt()); });
    m_rateText = new QLabel(footer);
    m_age = new QLabel(footer);
    m_note = new QLabel(footer);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_takeBack = new QPushButton(QStringLiteral("Take the line &back"), footer);
    m_takeBack->setAutoDefault(false);
    m_takeBack->hide();
    connect(m_takeBack, &QPushButton::clicked, this, &SignalMonitorWindow::TakeLineBack);
    m_toneSwitch = new QCheckBox(QStringLiteral("Alignment &tone (pitch rises with SNR)"), footer);
    m_toneReason = new QLabel(footer);
    if (m_tone->Available()) {
        connect(m_toneSwitch, &QCheckBox::toggled, this, [this](bool on) { m_tone->SetOn(on && IsPolling()); });
    } else {
        // Without a sound device there is nothing to switch on: say why.
        m_toneSwitch->setEnabled(false);
        m_toneReason->setText(QStringLiteral("(%1)").arg(QString::fromStdString(m_tone->Unavailable())));
        m_toneSwitch->setToolTip(QString::fromStdString(m_tone->Unavailable()));
    }
    auto* pace = new QHBoxLayout;
    pace->addWidget(new QLabel(QStringLiteral("Read"), footer));
    pace->addWidget(m_pace);
    pace->addSpacing(12);
    pace->addWidget(m_rateText);
    pace->addStretch(1);
    pace->addWidget(m_age);
    auto* tone = new QHBoxLayout;
    tone->addWidget(m_toneSwitch);
    tone->addWidget(m_toneReason, 1);
    auto* rows = new QVBoxLayout(footer);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(pace);
    rows->addLayout(tone);
    auto* note = new QHBoxLayout;
    note->addWidget(m_note, 1);
    note->addWidget(m_takeBack);
    rows->addLayout(note);
    return footer;
}

void SignalMonitorWindow::SetReadingsPerSecond(int perSecond)
{
    m_tick.setInterval(1000 / perSecond);
    m_pace->setCurrentIndex(m_pace->findData(perSecond));
}

void SignalMonitorWindow::ResetPeaks()
{
    m_peaks.Reset();
    for (std::size_t row = 0; row < kFigures.size(); ++row) {
        m_bars[row]->SetLevel(m_bars[row]->Level(), std::nullopt);
        m_peakTexts[row]->clear();
    }
}

// --- Polling -----------------------------------------------------------------

void SignalMonitorWindow::showEvent(QShowEvent* event)
{
    if (!m_placed)
        Place();
    QWidget::showEvent(event);
    UpdatePolling();
}

void SignalMonitorWindow::hideEvent(QHideEvent* event)
{
    RememberPlace();
    QWidget::hideEvent(event);
    UpdatePolling();
}

void SignalMonitorWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        UpdatePolling();
}

void SignalMonitorWindow::UpdatePolling()
{
    // Nobody looks at a hidden or minimised window: no readings, no tone.
    const bool seen = isVisible() && !isMinimized();
    if (seen && !m_tick.isActive())
        m_tick.start();
    else if (!seen)
        m_tick.stop();
    m_tone->SetOn(seen && m_toneSwitch->isChecked());
}

std::uint64_t SignalMonitorWindow::NowMs() const
{
    const auto since = std::chrono::steady_clock::now() - m_start;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SignalMonitorWindow::OnTick()
{
    ShowAge();
    // The tick also comes while a flow lets events run: it then waits for
    // the next one, and the flow goes on undisturbed.
    if (!m_gate.BeginReading())
        return;
    const std::uint64_t now = NowMs();
    if (m_keeper->Lost() && m_app.m_line != nullptr) {
        m_keeper->Forget();   // the user chose the port again meanwhile
        m_takeBack->hide();
    }
    if (m_keeper->Lost()) {
        if (now >= m_keeper->NextAttemptMs())
            TryReconnect(now);
    } else if (m_app.m_operatingMode != MODE_NORMAL) {
        m_lamp->SetState(LockLamp::State::Unknown);
        ShowStale(true);
        SetNote(Note::NoModule, QStringLiteral("No module in normal operation: see the main window's status."));
    } else {
        TakeReading(now);
    }
    // Last: a click that came during the reading runs now.
    m_gate.EndReading();
}

void SignalMonitorWindow::TakeLineBack()
{
    m_takeBack->hide();
    m_keeper->Resume(NowMs());
}

void SignalMonitorWindow::TryReconnect(std::uint64_t nowMs)
{
    if (!m_keeper->TryReopen(nowMs)) {
        // Another client of the terminal server has the device: say so, and
        // when the next attempt comes.
        if (AnotherClientHasTheDevice(m_keeper->Fault()))
            SetNote(Note::LineLost, QStringLiteral("%1: %2; next attempt in %3 s")
                                        .arg(Text(kLineLostText), QString::fromStdString(LineFaultText(m_keeper->Fault())))
                                        .arg(m_keeper->WaitMs() / 1000));
        return;
    }
    SetNote(Note::LineBack, QStringLiteral("%1: %2 reopened").arg(Text(kLineBackText), Text(m_app.m_portName)));
    if (m_owner.lineBack)
        m_owner.lineBack();
    if (m_app.m_operatingMode == MODE_NORMAL)
        TakeReading(NowMs());
}

void SignalMonitorWindow::TakeReading(std::uint64_t nowMs)
{
    const SignalReading reading = m_set.Read();
    const std::uint64_t done = NowMs();
    if (reading.result != HVX_OK) {
        // No error box: the engineer is at the dish, and the next tick tries again.
        m_lamp->SetState(LockLamp::State::Unknown);
        ShowStale(true);
    }
    if (m_keeper->AfterReading(reading.result, done)) {
        const QString port = Text(m_app.m_portName);
        const QString fault = QString::fromStdString(LineFaultText(m_keeper->Fault()));
        if (m_keeper->WaitsForUser()) {
            // The taker may be upgrading the module: taking the device back would cut that off.
            SetNote(Note::LineLost, QStringLiteral("%1: %2; it is not taken back while that client may use it")
                                        .arg(Text(kLineLostText), fault));
            m_takeBack->show();
        } else {
            SetNote(Note::LineLost, fault.isEmpty()
                                        ? QStringLiteral("%1: waiting for %2 to come back").arg(Text(kLineLostText), port)
                                        : QStringLiteral("%1: %2").arg(Text(kLineLostText), fault));
        }
        if (m_owner.lineLost)
            m_owner.lineLost(fault.isEmpty() ? QStringLiteral("%1 hung up").arg(port) : fault);
    } else if (reading.result != HVX_OK) {
        SetNote(Note::ReadingFailed,
                QStringLiteral("Reading failed: %1").arg(QString::fromLatin1(HvxResultName(reading.result))));
    } else {
        if (m_noteCause != Note::LineBack)
            SetNote(Note::None, QString());
        m_peaks.Take(reading);
        m_rate.Add(nowMs);
        m_lastReadingMs = done;
        ShowStale(false);
        Show(reading);
    }
    ShowAge();
    if (m_readingHook)
        m_readingHook(reading);
}

// --- Showing a reading ---------------------------------------------------------

void SignalMonitorWindow::Show(const SignalReading& reading)
{
    m_lamp->SetState(reading.Locked() ? LockLamp::State::Locked : LockLamp::State::Unlocked);
    m_modulation->setText(Text(reading[SignalItem::Modulation].text));
    m_codeRate->setText(Text(reading[SignalItem::CodeRate].text));
    for (std::size_t row = 0; row < kFigures.size(); ++row)
        ShowFigure(row, reading);
    m_trend->Add(QDateTime::currentMSecsSinceEpoch(), reading[SignalItem::Snr].figure,
                 reading[SignalItem::PowerLevel].figure, reading.Locked());
    m_tone->SetSnr(reading[SignalItem::Snr].figure);
    m_rateText->setText(QString::asprintf("%.1f readings/s", m_rate.PerSecond()));
}

void SignalMonitorWindow::ShowFigure(std::size_t row, const SignalReading& reading)
{
    const SignalItem item = kFigures[row];
    const SignalValue& value = reading[item];
    m_values[row]->setText(Text(value.text));
    const std::optional<double> peak = m_peaks.Peak(item);
    const auto fraction = [item](std::optional<double> figure) {
        return figure ? std::optional<double>(BarFraction(item, *figure)) : std::nullopt;
    };
    m_bars[row]->SetLevel(fraction(value.figure), fraction(peak));
    // The same rule as the figure itself: two decimals and the unit.
    m_peakTexts[row]->setText(peak ? QStringLiteral("peak %1%2").arg(*peak, 0, 'f', 2).arg(Text(SignalItemUnit(item)))
                                   : QString());
}

void SignalMonitorWindow::ShowAge()
{
    if (!m_lastReadingMs) {
        m_age->setText(QStringLiteral("no reading yet"));
        return;
    }
    const double seconds = static_cast<double>(NowMs() - *m_lastReadingMs) / 1000.0;
    m_age->setText(QString::asprintf("last reading %.1f s ago", seconds));
}

// Figures that are not the latest attempt's are greyed and the rate says
// there is none now; the next good reading brings both back.
void SignalMonitorWindow::ShowStale(bool stale)
{
    if (stale == m_stale)
        return;
    m_stale = stale;
    for (QWidget* figure : m_values)
        figure->setEnabled(!stale);
    for (QWidget* peak : m_peakTexts)
        peak->setEnabled(!stale);
    for (QWidget* bar : m_bars)
        bar->setEnabled(!stale);
    m_modulation->setEnabled(!stale);
    m_codeRate->setEnabled(!stale);
    if (stale) {
        m_rateText->setText(QStringLiteral("no readings now"));
        m_trend->Break();
    }
}

void SignalMonitorWindow::SetNote(Note cause, const QString& text)
{
    m_noteCause = cause;
    m_note->setText(text);
}

// --- For the tests -------------------------------------------------------------

QString SignalMonitorWindow::FigureText(SignalItem item) const
{
    for (std::size_t row = 0; row < kFigures.size(); ++row) {
        if (kFigures[row] == item)
            return m_values[row]->text();
    }
    return {};
}

const LevelBar& SignalMonitorWindow::Bar(SignalItem item) const
{
    for (std::size_t row = 0; row < kFigures.size(); ++row) {
        if (kFigures[row] == item)
            return *m_bars[row];
    }
    return *m_bars[0];
}

QString SignalMonitorWindow::ModulationText() const { return m_modulation->text(); }
QString SignalMonitorWindow::CodeRateText() const { return m_codeRate->text(); }
QString SignalMonitorWindow::NoteText() const { return m_note->text(); }
QString SignalMonitorWindow::RateText() const { return m_rateText->text(); }
QString SignalMonitorWindow::ToneReason() const { return m_toneReason->text(); }

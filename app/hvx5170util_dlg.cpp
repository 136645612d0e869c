#include "app/hvx5170util_dlg.h"

#include <array>
#include <cstring>
#include <thread>

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QSettings>
#include <QShortcut>

#include "app/about_dlg.h"
#include "app/hvx5170util_app.h"
#include "app/port_tooltip.h"
#include "app/settings_files.h"
#include "app/signal_monitor_window.h"
#include "controls/icon_resources.h"
#include "app/template_window.h"
#include "controls/c_button_st.h"
#include "controls/field_colours.h"
#include "controls/png_image_ctrl.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "display/connection_text.h"
#include "panels/panel_flows.h"
#include "panels/signal_monitor.h"
#include "panels/upgrade_panel.h"
#include "resources/control_ids.h"
#include "resources/dialog_templates.h"
#include "serial/network/network_address.h"
#include "serial/discovery/port_info.h"

namespace {

using control_id::kStatisticsGroup;
using control_id::kStatusField;

// A typed port name is opened once the typing has paused this long: opening
// on every keystroke would talk to "ttyUSB1" on the way to "ttyUSB10".
constexpr int kPortTypingPauseMs = 500;
const QKeySequence kSignalMonitorKey(Qt::CTRL | Qt::Key_M);

QString ToQString(const std::wstring& text) { return QString::fromStdWString(text); }

QSettings Profile()
{
    // Native format: $XDG_CONFIG_HOME/Quarnex/hvx5170util.conf
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kProfileOrganisation),
                     QString::fromLatin1(kProfileApplication));
}

const QString kProfileKey = QString::fromLatin1(kStoredPortKey);

}  // namespace

Hvx5170UtilDlg::Hvx5170UtilDlg(Hvx5170UtilApp& app, QWidget* parent)
    : QDialog(parent), m_app(app), m_hIcon(ProgramIcon()),
      m_upgradePanel(std::make_unique<UpgradePanel>(app, *this))
{
    const DialogTemplate& tpl = *FindDialogTemplate(kMainDialog);
    // An ordinary application window with its own task-bar entry (a dialog
    // window would be kept off the task bar by many desktops): caption,
    // system menu and minimise box; no maximise box, no sizing border.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    m_gate.m_onFlowEnd = [this] {
        ShowLineNotice();
        if (m_traceHook)
            m_traceHook(QStringLiteral("idle"));
    };
    m_gate.m_onClose = [this] { QDialog::reject(); };
    m_startupTimer.setSingleShot(true);
    m_startupTimer.setInterval(100);
    connect(&m_startupTimer, &QTimer::timeout, this, &Hvx5170UtilDlg::OnStartupTimer);
    m_portTypingTimer.setSingleShot(true);
    m_portTypingTimer.setTimerType(Qt::PreciseTimer);   // a coarse timer may end up to 5 % early
    m_portTypingTimer.setInterval(kPortTypingPauseMs);
    connect(&m_portTypingTimer, &QTimer::timeout, this, &Hvx5170UtilDlg::OnPortTypingPaused);

    // Initialisation, in order: About item, icon, title, bindings and their
    // initial states, mode, five panel resets, start-up timer.
    auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(about, &QShortcut::activated, this, &Hvx5170UtilDlg::ShowAbout);
    auto* monitor = new QShortcut(kSignalMonitorKey, this);
    connect(monitor, &QShortcut::activated, this, &Hvx5170UtilDlg::ShowSignalMonitor);
    m_settingsFiles = new SettingsFiles(*this, app);

    setWindowIcon(m_hIcon);
    setWindowTitle(QStringLiteral("%1 v%2").arg(TemplateText(tpl.caption),
                                                ToQString(Hvx5170UtilApp::GetFileVersionString())));
    BindControls();
    Control(kStatisticsGroup)->setToolTip(
        QStringLiteral("Double-click here, or press Ctrl+M, for the live Signal monitor"));

    qApp->installEventFilter(this);
    // The user starts by choosing the port.
    m_portBox->setFocus(Qt::OtherFocusReason);

    m_app.m_operatingMode = MODE_NOT_OPENED;
    ResetDevicePropertiesPanel();
    ResetConfigurationPanel();
    ResetReceiverSettingsPanel();
    ResetStatisticsPanel();
    ResetSatelliteInfoPanel();
    m_startupTimer.start();
}

Hvx5170UtilDlg::~Hvx5170UtilDlg()
{
    qApp->removeEventFilter(this);
    // The box's signals while its children go must not reach a window half gone.
    disconnect(m_portBox, nullptr, this, nullptr);
}

void Hvx5170UtilDlg::BindControls()
{
    const DialogTemplate& tpl = *FindDialogTemplate(kMainDialog);
    // The template's controls live on a page of their own, which scrolls
    // inside the window when the window would not fit the screen.
    m_page = new QWidget;
    const TemplateWindow window = BuildTemplateWindow(*m_page, tpl);
    setFont(m_page->font());
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The scroll area is no control of the template: Tab passes it by, and
    // a control taking the focus is scrolled into view by the area itself.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidget(m_page);
    FitToScreen();
    m_controls = window.numbered;

    for (const ControlTemplate& c : tpl.controls) {
        QWidget* widget = window.all.at(&c);
        switch (c.kind) {
        case ControlKind::ValueField: {
            auto* edit = static_cast<QxEdit*>(widget);
            m_edits.emplace(c.number, edit);
            if (c.state == FieldState::Writable) {
                edit->SetReadOnly(false);
                edit->SetWritable();
            } else {
                edit->SetReadOnly(true);
            }
            break;
        }
        case ControlKind::ComboBox:
            m_portBox = static_cast<QxCombo*>(widget);
            m_portBox->SetBackColor(field_colours::kNormal);
            break;
        case ControlKind::ReadButton:
        case ControlKind::WriteButton:
        case ControlKind::IconTextButton:
        case ControlKind::TextButton: {
            auto* button = static_cast<CButtonST*>(widget);
            m_buttons.emplace(c.number, button);
            // A click in a dialog must never be taken for the default button.
            button->setAutoDefault(false);
            button->setDefault(false);
            if (c.kind == ControlKind::TextButton)
                button->SetPlainPushButtonStyle();
            else
                button->SetIcon(c.resource);
            break;
        }
        case ControlKind::Picture: {
            auto* picture = static_cast<PngImageCtrl*>(widget);
            m_pictures.emplace(c.number, picture);
            // A picture has nothing to do with the keyboard: Tab passes it by.
            picture->setFocusPolicy(Qt::NoFocus);
            picture->LoadPngResource(c.resource);
            break;
        }
        default:
            break;
        }
    }

    connect(m_portBox->lineEdit(), &QLineEdit::textEdited, this, &Hvx5170UtilDlg::OnPortEditChange);
    connect(m_portBox, &QComboBox::activated, this, &Hvx5170UtilDlg::OnPortSelChange);
    connect(m_portBox, &QxCombo::DropDownOpening, this, &Hvx5170UtilDlg::OnPortListOpening);
    connect(m_portBox, &QxCombo::DropDownClosed, this, &Hvx5170UtilDlg::OnPortListClosed);
    // The box is narrower than a /dev/serial/by-id path: the whole name is
    // its tooltip, and the box shows the part that tells ports apart.
    connect(m_portBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_portBox->setToolTip(text);
        if (!m_portBox->lineEdit()->hasFocus())
            ShowDistinctivePart();
    });

    using namespace control_id;
    const std::array<std::pair<int, void (Hvx5170UtilDlg::*)()>, 10> handlers{{
        {kPortRefreshButton, &Hvx5170UtilDlg::OnRefreshClicked},
        {kDeviceReadButton, &Hvx5170UtilDlg::OnReadDeviceProperties},
        {kConfigReadButton, &Hvx5170UtilDlg::OnReadConfiguration},
        {kStoreInFlashButton, &Hvx5170UtilDlg::OnStoreInFlash},
        {kSettingsReadButton, &Hvx5170UtilDlg::OnReadReceiverSettings},
        {kStatusReadButton, &Hvx5170UtilDlg::OnReadReceiverStatus},
        {kStatisticsReadButton, &Hvx5170UtilDlg::OnReadStatistics},
        {kSatelliteReadButton, &Hvx5170UtilDlg::OnReadSatelliteInfo},
        {kSelectFirmwareButton, &Hvx5170UtilDlg::OnSelectFirmware},
        {kUpgradeButton, &Hvx5170UtilDlg::OnUpgradeFirmware},
    }};
    for (const auto& [number, handler] : handlers)
        connect(m_buttons.at(number), &QAbstractButton::clicked, this, handler);
    // Each write button writes its field and reads it back through the one write flow.
    for (const int button : {kI2cAddressWrite, kVolatileSettingsWrite, kTunerModeWrite, kInputStreamWrite,
                             kFrequencyWrite, kSymbolRateWrite, kTunerBandwidthWrite, kLnbEnableWrite,
                             kLnbVoltageWrite, kLnbToneWrite})
        connect(m_buttons.at(button), &QAbstractButton::clicked, this, [this, button] { RunWriteButtonFlow(button); });
}

// --- Bound controls --------------------------------------------------------

QxEdit* Hvx5170UtilDlg::Edit(int control) const
{
    const auto it = m_edits.find(control);
    return it == m_edits.end() ? nullptr : it->second;
}

CButtonST* Hvx5170UtilDlg::Button(int control) const
{
    const auto it = m_buttons.find(control);
    return it == m_buttons.end() ? nullptr : it->second;
}

PngImageCtrl* Hvx5170UtilDlg::Picture(int control) const
{
    const auto it = m_pictures.find(control);
    return it == m_pictures.end() ? nullptr : it->second;
}

QWidget* Hvx5170UtilDlg::Control(int control) const
{
    const auto it = m_controls.find(control);
    return it == m_controls.end() ? nullptr : it->second;
}

// --- PanelView -------------------------------------------------------------

void Hvx5170UtilDlg::SetValueText(int control, const std::wstring& text)
{
    QxEdit* edit = Edit(control);
    if (edit == nullptr)
        return;
    edit->SetValueText(ToQString(text));
    if (control != kStatusField)
        return;
    if (m_traceHook)
        m_traceHook(QStringLiteral("status: ") + ToQString(text));
}

// The status text stays the fixed one; the system's reason for a failed
// open ("Permission denied" without the dialout group) is one hover away,
// and goes with the next status text.
void Hvx5170UtilDlg::ShowOpenResult(const OpenResult& result)
{
    SetValueText(kStatusField, result.text);
    if (!result.reason.empty())
        Edit(kStatusField)->SetExplanation(QString::fromLocal8Bit(result.reason));
}

// A terminal server that makes every exchange far slower than the line is
// named once, one hover away on the status field, as a failed open's reason is.
void Hvx5170UtilDlg::ShowLineNotice()
{
    if (m_app.m_lineNotice.empty())
        return;
    Edit(kStatusField)->SetExplanation(QString::fromStdString(m_app.m_lineNotice));
    m_app.m_lineNotice.clear();
}

void Hvx5170UtilDlg::EnableField(int control, bool enable)
{
    if (QxEdit* edit = Edit(control))
        edit->EnableField(enable);
}

void Hvx5170UtilDlg::EnableButton(int control, bool enable)
{
    if (CButtonST* button = Button(control))
        button->setEnabled(enable);
}

std::int64_t Hvx5170UtilDlg::ReadNumber(int control)
{
    QxEdit* edit = Edit(control);
    return edit == nullptr ? 0 : edit->ReadNumber();
}

std::wstring Hvx5170UtilDlg::FieldText(int control)
{
    QxEdit* edit = Edit(control);
    return edit == nullptr ? std::wstring() : edit->text().toStdWString();
}

void Hvx5170UtilDlg::PumpPendingMessages()
{
    m_app.PumpPendingEvents();
}

QString Hvx5170UtilDlg::HandlerErrorText(HvxResult code)
{
    return QStringLiteral("An error occurred during communication with the HVX-51xx device.\n"
                          "HvxHandler error code: ")
           + QString::fromLatin1(HvxResultName(code));
}

void Hvx5170UtilDlg::ShowHandlerError(HvxResult code)
{
    const QString text = HandlerErrorText(code);
    if (m_messageBoxHook) {
        m_messageBoxHook(text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(), text, QMessageBox::Ok, this);
    box.exec();
}

std::wstring Hvx5170UtilDlg::PortBoxText()
{
    return m_portBox->currentText().toStdWString();
}

void Hvx5170UtilDlg::StorePortName(const std::wstring& text)
{
    QSettings profile = Profile();
    profile.setValue(kProfileKey, ToQString(text));
    if (m_traceHook)
        m_traceHook(QStringLiteral("stored: ") + ToQString(text));
}

std::string Hvx5170UtilDlg::ChooseFirmwareFile()
{
    if (m_fileDialogHook)
        return m_fileDialogHook();
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open firmware file"), QString(),
                                                      QStringLiteral("Firmware files (*.hvx);;All files (*)"));
    // The path as the file system names it, whatever its characters.
    return path.isEmpty() ? std::string() : QFile::encodeName(path).toStdString();
}

void Hvx5170UtilDlg::Sleep(std::uint32_t milliseconds)
{
    if (m_sleepHook) {
        m_sleepHook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// --- Connection check --------------------------------------------------------

void Hvx5170UtilDlg::OpenSelectedPort(bool force)
{
    ::OpenSelectedPort(m_app, *this, force);
}

void Hvx5170UtilDlg::ReadOperatingMode(int mode) { ::ReadOperatingMode(m_app, *this, mode); }
void Hvx5170UtilDlg::FindOperatingMode(int mode) { ::FindOperatingMode(m_app, *this, mode); }
void Hvx5170UtilDlg::RefreshAll() { ::RefreshAll(m_app, *this); }

// --- Panels --------------------------------------------------------------------

void Hvx5170UtilDlg::ResetDevicePropertiesPanel() { ::ResetDevicePropertiesPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadDevicePropertiesPanel() { ::ReadDevicePropertiesPanel(m_app, *this); }
void Hvx5170UtilDlg::ResetConfigurationPanel() { ::ResetConfigurationPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadConfigurationPanel() { ::ReadConfigurationPanel(m_app, *this); }
void Hvx5170UtilDlg::ResetReceiverSettingsPanel() { ::ResetReceiverSettingsPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadReceiverSettingsPanel() { ::ReadReceiverSettingsPanel(m_app, *this); }
void Hvx5170UtilDlg::ResetReceiverStatusPanel() { ::ResetReceiverStatusPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadReceiverStatusPanel() { ::ReadReceiverStatusPanel(m_app, *this); }
void Hvx5170UtilDlg::ResetStatisticsPanel() { ::ResetStatisticsPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadStatisticsPanel() { ::ReadStatisticsPanel(m_app, *this); }
void Hvx5170UtilDlg::ResetSatelliteInfoPanel() { ::ResetSatelliteInfoPanel(m_app, *this); }
void Hvx5170UtilDlg::ReadSatelliteInfoPanel() { ::ReadSatelliteInfoPanel(m_app, *this); }

// --- Busy flag -------------------------------------------------------------------

void Hvx5170UtilDlg::RunExclusive(FlowGate::Flow flow)
{
    m_gate.Run(std::move(flow));
}

void Hvx5170UtilDlg::OnStartupTimer()
{
    m_startupTimer.stop();
    FillPortList(m_app.m_portNames);
    const QString stored = Profile().value(kProfileKey).toString();
    if (!stored.isEmpty())
        m_portBox->setEditText(stored);
    else if (!m_app.m_portNames.empty())
        m_portBox->setEditText(ToQString(m_app.m_portNames.front()));
    ShowDistinctivePart();

    // The tick may arrive while another handler lets events run: the
    // connection check then runs under that handler's flag.
    if (m_gate.Busy()) {
        OpenSelectedPort(false);
        return;
    }
    RunExclusive([this] { OpenSelectedPort(false); });
}

std::vector<std::wstring> Hvx5170UtilDlg::PortNamesOfTheSystem() const
{
    std::vector<std::wstring> names;
    for (const ComPortInfo& port : DescribeComPorts(m_app.m_sysfsRoot, m_app.m_serialByIdDir))
        names.push_back(QString::fromStdString(port.name).toStdWString());
    return names;
}

// Adapters come and go while the program runs: the list is the system's of
// the moment each time it drops down, each entry with what the system says
// of it. Nothing is opened until one is chosen.
void Hvx5170UtilDlg::FillPortList(const std::vector<std::wstring>& names)
{
    std::map<QString, QString> described;
    for (const ComPortInfo& port : DescribeComPorts(m_app.m_sysfsRoot, m_app.m_serialByIdDir))
        described.emplace(QString::fromStdString(port.name), PortEntryTooltip(port));
    QStringList entries;
    QStringList tooltips;
    for (const std::wstring& name : names) {
        entries << ToQString(name);
        const auto tip = described.find(entries.back());
        tooltips << (tip == described.end() ? QString() : tip->second);
    }
    m_portBox->ReplaceEntries(entries, tooltips);
}

void Hvx5170UtilDlg::OnRefreshClicked()
{
    RunExclusive([this] { RefreshAll(); });
}

void Hvx5170UtilDlg::OnPortEditChange()
{
    // Nothing is opened or stored yet. A device name is opened once the
    // typing pauses; a network address only on Enter or when the focus
    // leaves the box, since a prefix of one ("…:2400" of "…:24001") may
    // be somebody else's terminal server port.
    m_portTyped = true;
    if (IsNetworkPortName(m_portBox->currentText().toStdWString()))
        m_portTypingTimer.stop();
    else
        m_portTypingTimer.start();
}

void Hvx5170UtilDlg::OnPortTypingPaused()
{
    m_portTypingTimer.stop();
    OpenTypedPortName();
}

void Hvx5170UtilDlg::OpenTypedPortName()
{
    m_portTyped = false;
    m_portTypingTimer.stop();
    RunExclusive([this] { OpenSelectedPort(false); });
}

void Hvx5170UtilDlg::OnPortListOpening()
{
    // A name typed and then the list opened: the user is choosing, not
    // pausing. The typed name waits for the list to close.
    m_portTypingTimer.stop();
    FillPortList(PortNamesOfTheSystem());
}

void Hvx5170UtilDlg::OnPortListClosed()
{
    // Closed without a choice: the typed name is back to waiting for its pause.
    if (m_portTyped && !IsNetworkPortName(m_portBox->currentText().toStdWString()))
        m_portTypingTimer.start();
}

void Hvx5170UtilDlg::OnPortSelChange(int index)
{
    m_portTyped = false;
    m_portTypingTimer.stop();
    RunExclusive([this, index] {
        if (index >= 0) {
            m_portBox->setEditText(m_portBox->itemText(index));
            ShowDistinctivePart();
        }
        OpenSelectedPort(false);
    });
}

// The focus has gone from the box to somewhere outside it. Its own list
// opening is not leaving it: Qt reports that as a popup focus change and
// then, once the list has taken the keyboard, as a second, plain one.
bool Hvx5170UtilDlg::IsLeavingPortBox(const QFocusEvent& event) const
{
    if (event.reason() == Qt::PopupFocusReason || m_portBox->view()->isVisible())
        return false;
    const QWidget* next = QApplication::focusWidget();
    if (next == nullptr)
        return true;
    return next != m_portBox && !m_portBox->isAncestorOf(next) && next->window() != m_portBox->view()->window();
}

void Hvx5170UtilDlg::OnReadDeviceProperties() { RunExclusive([this] { ReadDevicePropertiesPanel(); }); }
void Hvx5170UtilDlg::OnReadConfiguration() { RunExclusive([this] { ReadConfigurationPanel(); }); }
void Hvx5170UtilDlg::OnReadReceiverSettings() { RunExclusive([this] { ReadReceiverSettingsPanel(); }); }
void Hvx5170UtilDlg::OnReadReceiverStatus() { RunExclusive([this] { ReadReceiverStatusPanel(); }); }
void Hvx5170UtilDlg::OnReadStatistics() { RunExclusive([this] { ReadStatisticsPanel(); }); }
void Hvx5170UtilDlg::OnReadSatelliteInfo() { RunExclusive([this] { ReadSatelliteInfoPanel(); }); }

void Hvx5170UtilDlg::RunWriteButtonFlow(int button)
{
    RunExclusive([this, button] { RunWriteButton(m_app, *this, button); });
}


void Hvx5170UtilDlg::OnStoreInFlash()
{
    RunExclusive([this] { StoreInFlash(m_app, *this); });
}

void Hvx5170UtilDlg::OnSelectFirmware()
{
    RunExclusive([this] { m_upgradePanel->OnSelect(); });
}

void Hvx5170UtilDlg::OnUpgradeFirmware()
{
    RunExclusive([this] { m_upgradePanel->OnUpgrade(); });
}

// --- Window behaviour ------------------------------------------------------------

// The window takes the page's size when that fits the screen's available
// area, and nothing then changes. Otherwise it takes what fits and the page
// scrolls inside it, so that every control stays within reach.
void Hvx5170UtilDlg::FitToScreen()
{
    const QSize page = m_page->size();
    QSize room = page;
    if (const QScreen* display = screen()) {
        // The window manager's frame and title bar come out of the room too.
        const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize();
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QSize decoration = frame.isValid() && !frame.isEmpty() ? frame : QSize(8, titleBar + 8);
        room = display->availableGeometry().size() - decoration;
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scrollArea);
    QSize window = page;
    bool horizontal = false;
    bool vertical = false;
    // A scroll bar in one direction takes room from the other: settle in two rounds.
    for (int round = 0; round < 2; ++round) {
        if (!horizontal && window.width() > room.width()) {
            horizontal = true;
            window.rheight() += bar;
        }
        if (!vertical && window.height() > room.height()) {
            vertical = true;
            window.rwidth() += bar;
        }
    }
    window = window.boundedTo(room).expandedTo(QSize(bar * 4, bar * 4));
    m_scrollArea->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFixedSize(window);
    m_scrollArea->setGeometry(rect());
}

bool Hvx5170UtilDlg::IsScrolling() const
{
    return m_scrollArea->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
           || m_scrollArea->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

void Hvx5170UtilDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitToScreen();
}

void Hvx5170UtilDlg::accept()
{
    // Nothing that asks the dialog to accept closes it.
}

void Hvx5170UtilDlg::reject()
{
    // While a flow talks to the module the window stays: it closes when the
    // flow has ended, so an upload never goes on unseen.
    m_gate.RequestClose();
}

bool Hvx5170UtilDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->window() == this) {
                // Enter in the port box opens the name typed there at once; it
                // never closes the window or presses a button.
                if (key != Qt::Key_Escape && (watched == m_portBox || watched == m_portBox->lineEdit()))
                    OpenTypedPortName();
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut
               && (watched == m_portBox || watched == m_portBox->lineEdit())
               && IsLeavingPortBox(*static_cast<QFocusEvent*>(event))) {
        // Leaving the box opens a typed name still waiting.
        if (m_portTyped)
            OpenTypedPortName();
        ShowDistinctivePart();
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == Control(kStatisticsGroup)) {
        ShowSignalMonitor();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void Hvx5170UtilDlg::ShowDistinctivePart()
{
    QLineEdit* edit = m_portBox->lineEdit();
    const QString text = edit->text();
    const int start = DistinctivePartStart(text);
    if (start == 0 || edit->fontMetrics().horizontalAdvance(text) < edit->contentsRect().width()) {
        edit->setCursorPosition(0);
        return;
    }
    // A line edit scrolls only as far as it must to show its cursor: shown
    // once with the cursor at the end, then with it at the part's start, it
    // begins at that part.
    edit->setCursorPosition(static_cast<int>(text.size()));
    QPixmap scratch(edit->size());
    edit->render(&scratch);
    edit->setCursorPosition(start);
}

QMenu* Hvx5170UtilDlg::CreateContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::string_view item = LoadResourceString(kAboutMenuString);
    if (!item.empty())
        connect(menu->addAction(TemplateText(item)), &QAction::triggered, this, &Hvx5170UtilDlg::ShowAbout);
    QAction* monitor = menu->addAction(QStringLiteral("&Signal monitor"));
    monitor->setShortcut(kSignalMonitorKey);
    connect(monitor, &QAction::triggered, this, &Hvx5170UtilDlg::ShowSignalMonitor);
    m_settingsFiles->AddTo(*menu);
    return menu;
}

void Hvx5170UtilDlg::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void Hvx5170UtilDlg::ShowSignalMonitor()
{
    if (m_signalMonitor == nullptr)
        m_signalMonitor = new SignalMonitorWindow(m_gate, m_app,
                                                  {[this](const QString& why) { OnLineLost(why); },
                                                   [this] { OnLineBack(); }},
                                                  this);
    m_signalMonitor->showNormal();
    m_signalMonitor->raise();
    m_signalMonitor->activateWindow();
}

// The monitor found the line gone and closed the port: the window says so,
// once, and reads nothing until the line is back or another port is chosen.
void Hvx5170UtilDlg::OnLineLost(const QString& why)
{
    FindOperatingMode(MODE_PORT_FAILED);
    SetValueText(kStatusField, std::wstring(kLineLostText) + L": waiting for " + m_app.m_portName + L" to come back");
    Edit(kStatusField)->SetExplanation(why);
}

// The module answers on the reopened port: what choosing the port does,
// without storing the name again.
void Hvx5170UtilDlg::OnLineBack()
{
    SetValueText(kStatusField, OpenPortResultText(0));
    ReadOperatingMode(MODE_NOT_OPENED);
}

void Hvx5170UtilDlg::ShowAbout()
{
    // Window-modal without a loop of its own: a flow that pumps messages (an
    // upload) goes on while the box is open, instead of waiting below a
    // nested exec() until the box is closed.
    if (m_about != nullptr) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = new AboutDlg(this);
    m_about->setAttribute(Qt::WA_DeleteOnClose);
    m_about->open();
}

// The program's main window: template 102 bound to its controls, the
// connection check, the busy flag that keeps flows apart, and the panels'
// buttons, which run the panel flows through the PanelView interface.
#pragma once

#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <QTimer>

#include "app/about_dlg.h"
#include "panels/flow_gate.h"
#include "panels/panel_view.h"

class Hvx5170UtilApp;
class QxEdit;
class QxCombo;
class CButtonST;
class PngImageCtrl;
class UpgradePanel;
class QMenu;
class SignalMonitorWindow;
class SettingsFiles;
class QScrollArea;
class QFocusEvent;

class Hvx5170UtilDlg : public QDialog, public PanelView {
    Q_OBJECT
public:
    explicit Hvx5170UtilDlg(Hvx5170UtilApp& app, QWidget* parent = nullptr);
    ~Hvx5170UtilDlg() override;

    // --- PanelView ------------------------------------------------------
    void SetValueText(int control, const std::wstring& text) override;
    void ShowOpenResult(const OpenResult& result) override;
    void EnableField(int control, bool enable) override;
    void EnableButton(int control, bool enable) override;
    std::int64_t ReadNumber(int control) override;
    std::wstring FieldText(int control) override;
    void PumpPendingMessages() override;
    void ShowHandlerError(HvxResult code) override;
    std::wstring PortBoxText() override;
    void StorePortName(const std::wstring& text) override;
    std::string ChooseFirmwareFile() override;
    void Sleep(std::uint32_t milliseconds) override;

    // --- Connection check -----------------------------------------------
    void OpenSelectedPort(bool force);
    void ReadOperatingMode(int mode);
    void FindOperatingMode(int mode);
    void RefreshAll();

    // --- Panels -----------------------------------------------------------
    void ResetDevicePropertiesPanel();
    void ReadDevicePropertiesPanel();
    void ResetConfigurationPanel();
    void ReadConfigurationPanel();
    void ResetReceiverSettingsPanel();
    void ReadReceiverSettingsPanel();
    void ResetReceiverStatusPanel();
    void ReadReceiverStatusPanel();
    void ResetStatisticsPanel();
    void ReadStatisticsPanel();
    void ResetSatelliteInfoPanel();
    void ReadSatelliteInfoPanel();

    // Bound controls by number; null for a number the window does not bind.
    QxEdit* Edit(int control) const;
    CButtonST* Button(int control) const;
    QxCombo* PortBox() const { return m_portBox; }
    PngImageCtrl* Picture(int control) const;
    QWidget* Control(int control) const;

    bool IsBusy() const { return m_gate.Busy(); }
    bool IsMonitorReading() const { return m_gate.Reading(); }
    // One flow at a time: the buttons' flows and the monitor's readings.
    FlowGate& Gate() { return m_gate; }
    // The page of template controls scrolls because the window would not fit the screen.
    bool IsScrolling() const;
    QScrollArea* ScrollArea() const { return m_scrollArea; }
    QWidget* Page() const { return m_page; }
    // Runs while a typed device name waits for the typing to pause.
    QTimer& PortTypingTimer() { return m_portTypingTimer; }

    // Test seams for the modal windows and the firmware flow's waits. When set,
    // they take the place of the message box, the file dialog and the sleep.
    std::function<void(const QString& text)> m_messageBoxHook;
    std::function<std::string()> m_fileDialogHook;
    std::function<void(std::uint32_t milliseconds)> m_sleepHook;
    // Diagnostics for scripts watching the program: called with "status: "
    // and each text written into the status field, "stored: " and each port
    // name stored in the profile, and "idle" whenever a flow has ended.
    std::function<void(const QString& line)> m_traceHook;

    // The context menu of the dialog: the signal monitor and About items,
    // and the settings files' Save and Load.
    QMenu* CreateContextMenu(QWidget* parent);
    SettingsFiles* SettingsFileItems() const { return m_settingsFiles; }

    // --- Signal monitor --------------------------------------------------
    // The monitor window (made on first use); null until then.
    SignalMonitorWindow* SignalMonitor() const { return m_signalMonitor; }
    // The error box's text for a result code.
    static QString HandlerErrorText(HvxResult code);

public slots:
    void accept() override;   // nothing asks the dialog to close by accepting
    void reject() override;   // the close box; deferred while a flow runs
    // Opens the About box (or raises it) and returns at once.
    void ShowAbout();
    AboutDlg* About() const { return m_about; }
    void ShowSignalMonitor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BindControls();
    void FitToScreen();
    void OnStartupTimer();

    // Runs a flow through the gate: nothing while another one runs.
    void RunExclusive(FlowGate::Flow flow);

    // Handlers
    void OnRefreshClicked();
    void OnPortEditChange();
    void OnPortTypingPaused();
    void OpenTypedPortName();
    void OnPortListOpening();
    void OnPortListClosed();
    void OnPortSelChange(int index);
    bool IsLeavingPortBox(const QFocusEvent& event) const;
    void ShowDistinctivePart();
    std::vector<std::wstring> PortNamesOfTheSystem() const;
    void FillPortList(const std::vector<std::wstring>& names);
    void OnReadDeviceProperties();
    void OnReadConfiguration();
    void OnStoreInFlash();
    void OnReadReceiverSettings();
    void OnReadReceiverStatus();
    void OnReadStatistics();
    void OnReadSatelliteInfo();
    void OnSelectFirmware();
    void OnUpgradeFirmware();

    void RunWriteButtonFlow(int button);
    // The signal monitor's news of the port's line.
    void OnLineLost(const QString& why);
    void OnLineBack();
    void ShowLineNotice();

    Hvx5170UtilApp& m_app;
    QIcon m_hIcon;
    FlowGate m_gate;
    SignalMonitorWindow* m_signalMonitor = nullptr;
    SettingsFiles* m_settingsFiles = nullptr;   // a child of the dialog
    QTimer m_startupTimer;
    QTimer m_portTypingTimer;
    bool m_portTyped = false;   // a typed name waits to be opened

    std::map<int, QxEdit*> m_edits;
    std::map<int, CButtonST*> m_buttons;
    std::map<int, PngImageCtrl*> m_pictures;
    std::map<int, QWidget*> m_controls;   // every numbered control, group boxes too
    QxCombo* m_portBox = nullptr;
    QWidget* m_page = nullptr;            // the template's controls
    QScrollArea* m_scrollArea = nullptr;  // holds the page
    std::unique_ptr<UpgradePanel> m_upgradePanel;
    QPointer<AboutDlg> m_about;   // open while shown
};

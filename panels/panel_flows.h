// The panel flows shared by the dialog and the command-line tool: each
// panel's reset and read, the write buttons, "Store in FLASH" and the
// connection check. They talk to the module through the engine and show
// everything through the PanelView.
//
// The busy flag is the caller's: a front end tests and sets it before it
// calls a read, write or connection flow and clears it afterwards. None of
// these functions touches it, and a failed transaction shows the error box
// and returns to the caller.
#pragma once

#include "panels/panel_view.h"
#include "session/hvx_app_core.h"

// Category 0x01 (read in modes 0 and 1; FPGA and firmware versions in mode 0 only).
void ResetDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadDevicePropertiesPanel(Hvx5170UtilAppCore& app, PanelView& view);

// Category 0x02 (read in modes 0 and 1; its fields are always enabled).
void ResetConfigurationPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadConfigurationPanel(Hvx5170UtilAppCore& app, PanelView& view);

// Category 0x90 (mode 0 only); the tuner mode decides whether the symbol
// rate or the tuner bandwidth is in use.
void ResetReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadReceiverSettingsPanel(Hvx5170UtilAppCore& app, PanelView& view);

// Category 0x91 (mode 0 only). Only its own read resets it.
void ResetReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view);

// Category 0x92 (mode 0 only).
void ResetStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view);

// Category 0x94 (mode 0 only).
void ResetSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view);
void ReadSatelliteInfoPanel(Hvx5170UtilAppCore& app, PanelView& view);

// A write button of a panel table (panels/panel_table.h): writes its field's
// value, reads it back and shows the
// read-back. Returns false, doing nothing, for any other control number.
bool RunWriteButton(Hvx5170UtilAppCore& app, PanelView& view, int button);

// "Store in FLASH": persists every setting, then shows the flash write count.
void StoreInFlash(Hvx5170UtilAppCore& app, PanelView& view);

// Opens the port named in the port box unless it is the one already chosen,
// then runs ReadOperatingMode. With force, reopens m_portName, the port in
// use, whatever the box shows now (the firmware flow after a reboot).
void OpenSelectedPort(Hvx5170UtilAppCore& app, PanelView& view, bool force);
// The name OpenComPort is given for a port text: a lone digit names a COM port
// by its number ("5" -> "COM5"); any other text is opened as it is.
std::wstring PortNameToOpen(const std::wstring& text);

// After an open (mode MODE_NOT_OPENED) or a failed one (MODE_PORT_FAILED):
// finds the module's operating mode in up to three attempts, shows it, and
// runs RefreshAll.
void ReadOperatingMode(Hvx5170UtilAppCore& app, PanelView& view, int mode);
// ReadOperatingMode without RefreshAll.
void FindOperatingMode(Hvx5170UtilAppCore& app, PanelView& view, int mode);

// OpenSelectedPort's open of `text` and mode check without RefreshAll, for a
// caller that reads only the panels it needs (hvx5170ctl show PANEL).
void CheckConnection(Hvx5170UtilAppCore& app, PanelView& view, const std::wstring& text);

// Reads the six panels in order; a panel that fails does not stop the rest.
void RefreshAll(Hvx5170UtilAppCore& app, PanelView& view);

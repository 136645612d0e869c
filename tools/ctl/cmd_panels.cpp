// show and store: the dialog's connection check, panels and "Store in FLASH".
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "panels/panel_flows.h"
#include "panels/panel_layout.h"
#include "resources/control_ids.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_port.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_shown_value.h"
#include "tools/ctl/ctl_text.h"
#include "tools/ctl/ctl_view.h"

namespace {

// The PANEL names, in the order of PanelLayouts() (the dialog's refresh order).
constexpr std::array<std::string_view, 6> kPanelNames = {
    "device", "config", "settings", "status", "statistics", "satellite"};

// Device properties and configuration are read in both modes, the rest in
// normal operation only.
bool ModeAllowsPanel(int operatingMode, std::size_t panel) {
    return operatingMode == MODE_NORMAL || (operatingMode == MODE_FIRMWARE_UPGRADE && panel < 2);
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

// "label text", or the label alone for an empty field.
void PrintField(std::string_view label, const std::wstring& text) {
    if (text.empty()) {
        std::printf("%.*s\n", static_cast<int>(label.size()), label.data());
    } else {
        std::printf("%.*s %s\n", static_cast<int>(label.size()), label.data(), ToUtf8(text).c_str());
    }
}

using PanelRead = void (*)(Hvx5170UtilAppCore&, PanelView&);

// In the order of kPanelNames.
constexpr std::array<PanelRead, 6> kPanelReads = {
    ReadDevicePropertiesPanel, ReadConfigurationPanel, ReadReceiverSettingsPanel,
    ReadReceiverStatusPanel,   ReadStatisticsPanel,    ReadSatelliteInfoPanel};

void PrintPanel(const PanelLayout& layout, const ConsoleView& view) {
    const std::string_view caption = WithoutLeadingBlanks(layout.caption);
    std::printf("%.*s\n", static_cast<int>(caption.size()), caption.data());
    for (const PanelField& field : layout.fields) {
        PrintField(field.label, view.Text(field.control));
    }
}

void PrintShowJson(const std::wstring& port, const ConsoleView& view,
                   const std::vector<std::size_t>& shown) {
    QJsonObject panels;
    for (std::size_t panel : shown) {
        const PanelLayout& layout = PanelLayouts()[panel];
        QJsonArray fields;
        for (const PanelField& field : layout.fields) {
            fields.append(FieldJson(field.label, view.Text(field.control)));
        }
        panels.insert(QString::fromLatin1(kPanelNames[panel].data(),
                                          static_cast<qsizetype>(kPanelNames[panel].size())),
                      QJsonObject{
                          {"caption", QString::fromStdString(std::string(WithoutLeadingBlanks(layout.caption)))},
                          {"category", CategoryOfCaption(layout.caption)},
                          {"fields", fields},
                      });
    }
    PrintJson(QJsonObject{
        {"port", QString::fromStdString(ToUtf8(port))},
        {"mode", TextOrNull(view.Text(control_id::kModeField))},
        {"panels", panels},
    });
}

}  // namespace

int RunShow(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    std::vector<bool> asked(kPanelNames.size(), args.empty());
    for (const std::string& name : args) {
        std::size_t panel = 0;
        while (panel < kPanelNames.size() && kPanelNames[panel] != name) {
            ++panel;
        }
        if (panel == kPanelNames.size()) {
            return UsageError("unknown panel \"" + name +
                                  "\" (device, config, settings, status, statistics, satellite)",
                              "show");
        }
        asked[panel] = true;
    }
    if (const int status = session.ChoosePort(PortUse::kRead); status != kExitOk) {
        return status;
    }
    CtlApp& app = session.App();
    ConsoleView view(session.PortText());
    app.m_view = &view;
    CheckConnection(app, view, session.PortText());
    const bool usable = app.m_operatingMode == MODE_NORMAL || app.m_operatingMode == MODE_FIRMWARE_UPGRADE;
    if (!usable) {
        PrintHeldBackStatus();
        if (app.m_operatingMode == MODE_PORT_FAILED) {
            PrintOpenFailure(session.PortText(), app);
        } else {
            PrintOtherFamilyHint();
        }
        app.m_view = nullptr;
        return kExitFailure;
    }

    // Only the panels asked for are read, in the dialog's order.
    std::vector<std::size_t> shown;
    for (std::size_t panel = 0; panel < kPanelNames.size(); ++panel) {
        if (asked[panel] && ModeAllowsPanel(app.m_operatingMode, panel)) {
            kPanelReads[panel](app, view);
            shown.push_back(panel);
        }
    }
    app.m_view = nullptr;
    if (invocation.Has("json")) {
        PrintShowJson(session.PortText(), view, shown);
    } else {
        PrintField("Mode:", view.Text(control_id::kModeField));
        for (std::size_t panel : shown) {
            PrintPanel(PanelLayouts()[panel], view);
        }
        FlushResults();
    }
    return view.ErrorCount() == 0 ? kExitOk : kExitFailure;
}

int RunStore(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (!args.empty()) {
        return UsageError("store takes no arguments", "store");
    }
    if (const int status = session.Connect(PortUse::kWrite); status != kExitOk) {
        return status;
    }
    ConsoleView view(session.PortText());
    // "Settings stored in FLASH memory" is the command's result.
    view.SetStatusSink([](const std::wstring& text) {
        if (!text.empty()) {
            std::printf("%s\n", ToUtf8(text).c_str());
        }
    });
    StoreInFlash(session.App(), view);
    const std::wstring writes = view.Text(control_id::kFlashWrites);
    if (!writes.empty()) {
        std::printf("%s\n", ToUtf8(writes).c_str());
    }
    FlushResults();
    return view.ErrorCount() == 0 ? kExitOk : kExitFailure;
}

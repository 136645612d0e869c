// show and store: the dialog's connection check, panels and "Store in FLASH".
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "display/utf8_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_table.h"
#include "resources/control_ids.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_output.h"
#include "tools/ctl/ctl_port.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_view.h"

namespace {

// "label text", or the label alone for an empty field.
void PrintField(std::string_view label, const std::wstring& text) {
    if (text.empty()) {
        // A string_view need not end in a NUL, so its length is passed as the precision, which
        // printf expects as an int.
        std::printf("%.*s\n", static_cast<int>(label.size()), label.data());
    } else {
        std::printf("%.*s %s\n", static_cast<int>(label.size()), label.data(), ToUtf8(text).c_str());
    }
}

// Reads nothing from the module: the texts are those the panel's read left in the view, looked up
// by control id.
void PrintPanel(const PanelTable& panel, const ConsoleView& view) {
    const std::string_view caption = PanelCaption(panel);
    std::printf("%.*s\n", static_cast<int>(caption.size()), caption.data());
    for (const FieldRow& field : panel.fields) {
        PrintField(FieldLabel(field), view.Text(field.control));
    }
}

// {"setting", "label", "text", "value", "unit"} and, after a failed read,
// "error": from the value the flow showed, never from its text.
Json FieldJson(const PanelTable& panel, const FieldRow& field, const ConsoleView& view) {
    Json text = nullptr;
    Json value = nullptr;
    Json unit = nullptr;
    // A field without a value, or one showing a marker, keeps null in all three.
    if (const FieldValue* shown = view.Value(field.control); shown != nullptr && !shown->shown.marker) {
        text = TextOrNull(shown->shown.text);
        // A flag wins over a number and has no unit. A field with neither keeps its text and a
        // null value.
        if (shown->shown.flag) {
            value = *shown->shown.flag;
        } else if (shown->shown.number) {
            value = *shown->shown.number;
            if (!shown->unit.empty()) {
                unit = Latin1Text(shown->unit);
            }
        }
    }
    Json object = Json::object({
        {"setting", static_cast<std::int64_t>(field.setting)},
        {"label", Latin1Text(FieldName(field))},
        {"text", text},
        {"value", value},
        {"unit", unit},
    });
    // The key is present only after a failed read, so its absence means no error was recorded for
    // this setting.
    if (const auto error = view.ReadError(panel.category, field.setting)) {
        object["error"] = HvxResultName(*error);
    }
    return object;
}

void PrintShowJson(const std::wstring& port, const ConsoleView& view,
                   const std::vector<const PanelTable*>& shown) {
    Json panels = Json::object();
    for (const PanelTable* shownPanel : shown) {
        const PanelTable& panel = *shownPanel;
        Json object = Json::object({
            {"caption", Latin1Text(PanelCaption(panel))},
            {"category", static_cast<std::int64_t>(panel.category)},
        });
        // Lists the field keys in the table's order, for readers whose JSON objects do not keep
        // one. The fields share the object with "caption", "category", "fields" and "error", so a
        // field key must not be one of these names.
        Json keys = Json::array();
        for (const FieldRow& field : panel.fields) {
            const std::string key = Latin1Text(field.key);
            keys.push_back(key);
            object[key] = FieldJson(panel, field, view);
        }
        object["fields"] = keys;
        // The read that stopped the panel.
        if (const auto error = view.ReadError(panel.category)) {
            object["error"] = HvxResultName(*error);
        }
        panels[Latin1Text(panel.name).get<std::string>()] = object;
    }
    // "panels" holds only the panels that were read; one that was asked for but is not read in
    // this mode is absent.
    PrintJson(Json::object({
        {"port", ToUtf8(port)},
        {"mode", TextOrNull(view.Text(control_id::kModeField))},
        {"panels", panels},
    }));
}

std::string PanelNames() {
    std::string names;
    for (const PanelTable& panel : PanelTables()) {
        if (!names.empty()) names += ", ";
        names += panel.name;
    }
    return names;
}

}  // namespace

int RunShow(Session& session, const Invocation& invocation) {
    // One flag per panel: without arguments all start true, otherwise only the named ones are set.
    std::vector<bool> asked(PanelTables().size(), invocation.args.empty());
    // Names are resolved before the port is chosen, so a mistyped one is refused without reaching
    // the module. A name given twice sets the same flag and is read once.
    for (const std::string& name : invocation.args) {
        const PanelTable* panel = FindPanelTable(name);
        if (panel == nullptr) {
            return UsageError("unknown panel \"" + name + "\" (" + PanelNames() + ")", "show");
        }
        // The subtraction gives the index because FindPanelTable is expected to return a pointer
        // into the PanelTables() array.
        asked[static_cast<std::size_t>(panel - PanelTables().data())] = true;
    }
    if (const int status = session.ChoosePort(PortUse::kRead); status != kExitOk) {
        return status;
    }
    CtlApp& app = session.App();
    ConsoleView view(session.PortText());
    // Stays set through the panel reads below, and must be cleared on both ways out because view
    // is a local.
    app.m_view = &view;
    CheckConnection(app, view, session.PortText());
    // Firmware-upgrade mode is enough here; PanelReadInMode then leaves out the panels that are
    // not read in it.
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
    std::vector<const PanelTable*> shown;
    for (std::size_t i = 0; i < PanelTables().size(); ++i) {
        const PanelTable& panel = PanelTables()[i];
        if (asked[i] && PanelReadInMode(panel, app.m_operatingMode)) {
            // A read's result is not checked here: errors gather in the view, later panels are
            // still read, and the count decides the exit status at the end.
            panel.read(app, view);
            shown.push_back(&panel);
        }
    }
    app.m_view = nullptr;
    // Printing starts after the last read, from what the view holds.
    if (invocation.Has("json")) {
        PrintShowJson(session.PortText(), view, shown);
    } else {
        PrintField("Mode:", view.Text(control_id::kModeField));
        for (const PanelTable* panel : shown) {
            PrintPanel(*panel, view);
        }
        FlushResults();
    }
    // What could be read has been printed even when this reports a failure.
    return view.ErrorCount() == 0 ? kExitOk : kExitFailure;
}

int RunStore(Session& session, const Invocation& invocation) {
    if (!invocation.args.empty()) {
        return UsageError("store takes no arguments", "store");
    }
    // Store goes through Connect, which must succeed before anything is written, where show runs
    // the connection check itself to accept firmware-upgrade mode.
    if (const int status = session.Connect(PortUse::kWrite); status != kExitOk) {
        return status;
    }
    ConsoleView view(session.PortText());
    // "Settings stored in FLASH memory" is the command's result.
    view.SetStatusSink([](const std::wstring& text) {
        // An empty status text would otherwise print a blank line.
        if (!text.empty()) {
            std::printf("%s\n", ToUtf8(text).c_str());
        }
    });
    // The sink has to be in place by now, or the status texts of this call would miss standard
    // output.
    StoreInFlash(session.App(), view);
    const std::wstring writes = view.Text(control_id::kFlashWrites);
    // The field may still be empty, for instance if the store filled in no count; then no line is
    // printed for it.
    if (!writes.empty()) {
        std::printf("%s\n", ToUtf8(writes).c_str());
    }
    FlushResults();
    return view.ErrorCount() == 0 ? kExitOk : kExitFailure;
}

// The six category panels as data, one table each: caption, category, read
// button, the modes the panel is read in, and its fields in display order
// (setting, control, label, write button, display rule, unit and a stable
// key). The panel flows, the write buttons, hvx5170ctl show (text and JSON),
// its --help, man page and completion, and the signal monitor's readings all
// take the panels from here; nothing else lists panels or fields.
//
//   for (const PanelTable& panel : PanelTables())            // refresh order
//       for (const FieldRow& field : panel.fields)
//           ... FieldLabel(field) ("2. SNR:"), field.key ("snr"), field.unit ("dB")
//
// Captions and labels are those of the dialog template (resources/).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "display/shown_value.h"
#include "panels/panel_view.h"
#include "session/hvx_app_core.h"

struct PanelTable;

struct FieldRow {
    std::string_view key;     // stable name for JSON: "snr", "lnb_voltage"
    std::uint32_t setting;    // of the panel's category
    int control;              // the value field (resources/control_ids.h)
    int writeButton;          // its write button; 0 for a read-only field
    // The display rule: the raw value as the field shows it. `context` is the
    // one other value a rule needs (the subtype for the type, the modulation
    // system for the modulation type); 0 elsewhere.
    ShownValue (*show)(std::uint64_t raw, std::uint64_t context);
    std::string_view unit;    // of the number the text holds; empty for a count or code
};

struct PanelTable {
    std::string_view name;          // hvx5170ctl show's PANEL word and JSON member
    std::uint32_t category;
    int groupBox;
    int readButton;
    bool readInUpgradeMode;         // read in firmware-upgrade mode too (else normal only)
    std::span<const FieldRow> fields;
    void (*read)(Hvx5170UtilAppCore& app, PanelView& view);
};

// The six panels in the order RefreshAll reads them.
enum class PanelId { Device, Config, Settings, Status, Statistics, Satellite };
std::span<const PanelTable> PanelTables();
const PanelTable& Panel(PanelId id);
// The panel's row for a setting of its category; the setting must have one.
const FieldRow& Row(PanelId id, std::uint32_t setting);
// Nullptr for an unknown name.
const PanelTable* FindPanelTable(std::string_view name);
// The panel and row of a value field or write button; nullptr for neither.
const FieldRow* FindFieldRow(int control, const PanelTable** panel = nullptr);
// The panel's row for a setting of its category; nullptr for none.
const FieldRow* FindFieldRow(const PanelTable& panel, std::uint32_t setting);

// Whether the panel is read in an operating mode.
bool PanelReadInMode(const PanelTable& panel, int operatingMode);

// The group box caption without its leading blanks: "Cat 0x92 - Receiver statistics".
std::string_view PanelCaption(const PanelTable& panel);
// The field's label in the template: "2. SNR:".
std::string_view FieldLabel(const FieldRow& field);
// The label without its number and colon: "SNR".
std::string_view FieldName(const FieldRow& field);

// The field's structured value for a raw reading.
FieldValue ShowFieldValue(const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
                          std::uint64_t context = 0);

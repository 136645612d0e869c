// Steps every panel flow is made of: one setting read that reports its own
// failure, and one value shown.
#pragma once

#include <cstdint>
#include <string>

#include "panels/panel_table.h"
#include "panels/panel_view.h"

namespace panel_io {

// Reads a setting of up to 8 bytes (the 8-byte ones of category 0x92 with
// HvxGetSetting64); on a failure tells the view (the error box) and returns
// false (the flow then stops).
bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint64_t& value);
bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint32_t& value);
// Reads the setting of a panel's field.
bool Read(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t& value);
// Writes a setting; on a failure shows the error box and returns false.
bool Write(PanelView& view, std::uint32_t category, std::uint32_t setting, std::int32_t value);

// Shows a field's value by its display rule, without letting events run.
void Put(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
         std::uint64_t context = 0);
// Put, then lets queued events run.
void Show(PanelView& view, const PanelTable& panel, const FieldRow& field, std::uint64_t raw,
          std::uint64_t context = 0);

// Empties and greys a field together with its write button.
void Withdraw(PanelView& view, const FieldRow& field);

// The reset of a read-only panel read in normal operation only: every field
// emptied, the read button enabled in normal operation, the fields enabled
// likewise, then queued events run.
void ResetReadOnlyPanel(PanelView& view, const PanelTable& panel, int operatingMode);
// Reads and shows every field of the panel in table order; stops at the
// first failed read.
void ReadFieldsInOrder(PanelView& view, const PanelTable& panel);

}  // namespace panel_io

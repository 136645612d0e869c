// Steps every panel flow is made of: one setting read that reports its own
// failure, and one value shown.
#pragma once

#include <cstdint>
#include <string>

#include "panels/panel_view.h"

namespace panel_io {

// Reads a setting of up to 4 bytes; on a failure shows the error box and
// returns false (the flow then stops).
bool Read(PanelView& view, std::uint32_t category, std::uint32_t setting, std::uint32_t& value);
// The same for an 8-byte statistics setting (category 0x92).
bool Read64(PanelView& view, std::uint32_t setting, std::uint64_t& value);
// Writes a setting; on a failure shows the error box and returns false.
bool Write(PanelView& view, std::uint32_t category, std::uint32_t setting, std::int32_t value);

// Shows a value and lets queued events run.
void Show(PanelView& view, int control, const std::wstring& text);

// Empties and greys a field together with its write button.
void Withdraw(PanelView& view, int field, int writeButton);

}  // namespace panel_io

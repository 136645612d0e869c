// The write buttons: write the field's value, read the setting back and show
// the read-back. A failure shows the error box and leaves the field as the
// user typed it (still marked edited).
#include <limits>
#include <optional>
#include <string>

#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"

namespace {

// The field's number as the write sends it. A number that needs more than
// 32 bits is refused with the value-too-wide error box: cutting it to its low
// bits would write a different value ("4294967297" as 1). From -2^31 to
// 2^32 - 1 the 32 bits go out as they are, so "-1" writes all ones.
std::optional<std::int32_t> FieldValueOf(PanelView& view, const FieldRow& field) {
    const std::int64_t number = view.ReadNumber(field.control);
    if (number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::uint32_t>::max()) {
        view.ShowHandlerError(kHvxValueTooWide);
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number));
}

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f') {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F') {
        return c - L'A' + 10;
    }
    return -1;
}

// "0x" and one or two hexadecimal digits at the start of the text; anything
// after them is ignored. No value for any other text.
std::optional<std::int32_t> ParseI2cAddress(const std::wstring& text) {
    if (text.size() < 3 || text[0] != L'0' || text[1] != L'x' || HexDigitValue(text[2]) < 0) {
        return std::nullopt;
    }
    std::int32_t value = HexDigitValue(text[2]);
    if (text.size() > 3 && HexDigitValue(text[3]) >= 0) {
        value = value * 16 + HexDigitValue(text[3]);
    }
    return value;
}

// Writes, reads back and shows the read-back; false when either failed.
bool WriteAndReadBack(PanelView& view, const PanelTable& panel, const FieldRow& field,
                      std::int32_t value) {
    using namespace panel_io;
    std::uint32_t readBack = 0;
    if (!Write(view, panel.category, field.setting, value) ||
        !Read(view, panel.category, field.setting, readBack)) {
        return false;
    }
    Put(view, panel, field, readBack);
    return true;
}

void WriteI2cAddress(PanelView& view, const PanelTable& panel, const FieldRow& field) {
    // The field holds at most 99 characters that count.
    const std::optional<std::int32_t> value =
        ParseI2cAddress(view.FieldText(field.control).substr(0, 99));
    if (!value) {
        view.ShowHandlerError(HVX_E_INVALID_PARAMETER);
        return;
    }
    WriteAndReadBack(view, panel, field, *value);
}

// Shows the read-back of the field the tuner mode brings into use.
bool BringIntoUse(PanelView& view, const PanelTable& panel, const FieldRow& field) {
    std::uint32_t value = 0;
    if (!panel_io::Read(view, panel.category, field.setting, value)) {
        return false;
    }
    panel_io::Put(view, panel, field, value);
    view.EnableField(field.control, true);
    view.EnableButton(field.writeButton, true);
    return true;
}

void WriteTunerMode(PanelView& view, const PanelTable& panel, const FieldRow& field) {
    using namespace panel_io;
    using namespace receiver_setting;
    std::uint32_t tunerMode = 0;
    const std::optional<std::int32_t> typed = FieldValueOf(view, field);
    if (!typed || !Write(view, panel.category, kTunerMode, *typed) ||
        !Read(view, panel.category, kTunerMode, tunerMode)) {
        return;
    }
    Put(view, panel, field, tunerMode);

    const FieldRow& symbolRate = Row(PanelId::Settings, kSymbolRate);
    const FieldRow& bandwidth = Row(PanelId::Settings, kTunerBandwidth);
    if (tunerMode == 0) {
        Withdraw(view, symbolRate);
        Withdraw(view, bandwidth);
    } else if (tunerMode == 1) {
        if (BringIntoUse(view, panel, bandwidth)) {
            Withdraw(view, symbolRate);
        }
    } else if (BringIntoUse(view, panel, symbolRate)) {
        // Unlike a panel read, every other mode brings up the symbol rate.
        Withdraw(view, bandwidth);
    }
}

}  // namespace

bool RunWriteButton(Hvx5170UtilAppCore&, PanelView& view, int button) {
    const PanelTable* panel = nullptr;
    const FieldRow* field = FindFieldRow(button, &panel);
    if (field == nullptr || field->writeButton != button) {
        return false;
    }
    if (panel->category == category::kDeviceProperties &&
        field->setting == device_setting::kI2cAddress) {
        WriteI2cAddress(view, *panel, *field);
    } else if (panel->category == category::kReceiverSettings &&
               field->setting == receiver_setting::kTunerMode) {
        WriteTunerMode(view, *panel, *field);
    } else if (const std::optional<std::int32_t> value = FieldValueOf(view, *field)) {
        WriteAndReadBack(view, *panel, *field, *value);
    }
    return true;
}

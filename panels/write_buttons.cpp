// The write buttons: write the field's value, read the setting back and show
// the read-back. A failure shows the error box and leaves the field as the
// user typed it (still marked edited).
#include <limits>
#include <optional>
#include <string>

#include "display/number_text.h"
#include "panels/panel_flows.h"
#include "panels/panel_io.h"
#include "protocol/setting_ids.h"
#include "resources/control_ids.h"

namespace id = control_id;

namespace {

using namespace receiver_setting;
constexpr std::uint32_t kCategory = category::kReceiverSettings;

enum class Shown { Decimal, Unsigned, HexByte };

struct WriteButton {
    int button;
    int field;
    std::uint32_t category;
    std::uint32_t setting;
    Shown shown;
};

constexpr WriteButton kPlainWriteButtons[] = {
    {id::kVolatileSettingsWrite, id::kVolatileSettings, category::kConfiguration,
        config_setting::kVolatileStorage, Shown::Decimal},
    {id::kFrequencyWrite, id::kFrequency, kCategory, kFrequency, Shown::Unsigned},
    {id::kSymbolRateWrite, id::kSymbolRate, kCategory, kSymbolRate, Shown::Decimal},
    {id::kLnbEnableWrite, id::kLnbEnable, kCategory, kLnbEnable, Shown::Decimal},
    {id::kLnbVoltageWrite, id::kLnbVoltage, kCategory, kLnbVoltage, Shown::Decimal},
    {id::kLnbToneWrite, id::kLnbTone, kCategory, kLnbTone, Shown::Decimal},
    {id::kInputStreamWrite, id::kInputStream, kCategory, kInputStream, Shown::Decimal},
    {id::kTunerBandwidthWrite, id::kTunerBandwidth, kCategory, kTunerBandwidth, Shown::Decimal},
};

constexpr WriteButton kI2cAddress = {id::kI2cAddressWrite, id::kI2cAddress,
    category::kDeviceProperties,
                                    device_setting::kI2cAddress, Shown::HexByte};
constexpr int kTunerModeButton = id::kTunerModeWrite;
constexpr int kTunerModeField = id::kTunerMode;

std::wstring Format(Shown shown, std::uint32_t value) {
    switch (shown) {
    case Shown::Unsigned:
        return UnsignedText(value);
    case Shown::HexByte:
        return HexByteText(value);
    case Shown::Decimal:
    default:
        return DecimalText(static_cast<std::int32_t>(value));
    }
}

// The field's number as the write sends it. A number that needs more than
// 32 bits is refused with the value-too-wide error box: cutting it to its low
// bits would write a different value ("4294967297" as 1). From -2^31 to
// 2^32 - 1 the 32 bits go out as they are, so "-1" writes all ones.
std::optional<std::int32_t> FieldValue(PanelView& view, int field) {
    const std::int64_t number = view.ReadNumber(field);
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

void WriteAndReadBack(PanelView& view, const WriteButton& target, std::int32_t value) {
    using namespace panel_io;
    std::uint32_t readBack = 0;
    if (!Write(view, target.category, target.setting, value) ||
        !Read(view, target.category, target.setting, readBack)) {
        return;
    }
    view.SetValueText(target.field, Format(target.shown, readBack));
}

void WriteI2cAddress(PanelView& view) {
    // The field holds at most 99 characters that count.
    const std::optional<std::int32_t> value =
        ParseI2cAddress(view.FieldText(kI2cAddress.field).substr(0, 99));
    if (!value) {
        view.ShowHandlerError(HVX_E_INVALID_PARAMETER);
        return;
    }
    WriteAndReadBack(view, kI2cAddress, *value);
}

void WriteTunerMode(PanelView& view) {
    using namespace panel_io;
    std::uint32_t tunerMode = 0;
    const std::optional<std::int32_t> typed = FieldValue(view, kTunerModeField);
    if (!typed || !Write(view, kCategory, kTunerMode, *typed) ||
        !Read(view, kCategory, kTunerMode, tunerMode)) {
        return;
    }
    view.SetValueText(kTunerModeField, DecimalText(static_cast<std::int32_t>(tunerMode)));

    std::uint32_t value = 0;
    if (tunerMode == 0) {
        Withdraw(view, id::kSymbolRate, id::kSymbolRateWrite);
        Withdraw(view, id::kTunerBandwidth, id::kTunerBandwidthWrite);
    } else if (tunerMode == 1) {
        if (!Read(view, kCategory, kTunerBandwidth, value)) {
            return;
        }
        view.SetValueText(id::kTunerBandwidth, DecimalText(static_cast<std::int32_t>(value)));
        view.EnableField(id::kTunerBandwidth, true);
        view.EnableButton(id::kTunerBandwidthWrite, true);
        Withdraw(view, id::kSymbolRate, id::kSymbolRateWrite);
    } else {
        // Unlike a panel read, every other mode brings up the symbol rate.
        if (!Read(view, kCategory, kSymbolRate, value)) {
            return;
        }
        view.SetValueText(id::kSymbolRate, DecimalText(static_cast<std::int32_t>(value)));
        view.EnableField(id::kSymbolRate, true);
        view.EnableButton(id::kSymbolRateWrite, true);
        Withdraw(view, id::kTunerBandwidth, id::kTunerBandwidthWrite);
    }
}

}  // namespace

bool RunWriteButton(Hvx5170UtilAppCore&, PanelView& view, int button) {
    if (button == kI2cAddress.button) {
        WriteI2cAddress(view);
        return true;
    }
    if (button == kTunerModeButton) {
        WriteTunerMode(view);
        return true;
    }
    for (const WriteButton& target : kPlainWriteButtons) {
        if (target.button == button) {
            if (const std::optional<std::int32_t> value = FieldValue(view, target.field)) {
                WriteAndReadBack(view, target, *value);
            }
            return true;
        }
    }
    return false;
}

#include "resources/dialog_templates.h"

#include <algorithm>
#include <array>

namespace {

using K = ControlKind;
using A = TextAlign;
using S = FieldState;

constexpr ControlTemplate Group(int number, std::string_view caption, int x, int y, int w, int h)
{
    return {number, K::GroupBox, caption, x, y, w, h, A::Left, S::None, 0, kNoNumber};
}
constexpr ControlTemplate Label(std::string_view text, int x, int y, int w, int h, int buddy)
{
    return {kNoNumber, K::Label, text, x, y, w, h, A::Left, S::None, 0, buddy};
}
constexpr ControlTemplate Legend(std::string_view text, int x, int y, int w, int h, int buddy)
{
    return {kNoNumber, K::Legend, text, x, y, w, h, A::Left, S::None, 0, buddy};
}
constexpr ControlTemplate Field(int number, int x, int y, int w, int h, FieldState state)
{
    return {number, K::ValueField, {}, x, y, w, h, A::Right, state, 0, kNoNumber};
}
constexpr ControlTemplate ReadButton(int number, int x, int y)
{
    return {number, K::ReadButton, {}, x, y, 14, 12, A::Center, S::None, kRefreshIcon, kNoNumber};
}
constexpr ControlTemplate WriteButton(int number, int x, int y)
{
    return {number, K::WriteButton, {}, x, y, 14, 12, A::Center, S::None, kPencilIcon, kNoNumber};
}
constexpr ControlTemplate TextButton(int number, std::string_view text, int x, int y, int w, int h)
{
    return {number, K::TextButton, text, x, y, w, h, A::Center, S::None, 0, kNoNumber};
}

// Main window. Controls are listed by group; the tab order is kept separately.
constexpr std::array kMainControls = {
    // Communication port
    Group(kNoNumber, "       Communication port", 7, 10, 577, 30),
    ReadButton(1099, 11, 8),
    Label("COM port:", 13, 25, 34, 8, 1100),
    ControlTemplate{1100, K::ComboBox, {}, 53, 23, 47, 12, A::Left, S::Writable, 0, kNoNumber},
    Label("Status:", 113, 25, 24, 8, 1001),
    // The status field is the one value field with left-aligned text.
    ControlTemplate{1001, K::ValueField, {}, 143, 23, 430, 12, A::Left, S::ReadOnly, 0, kNoNumber},

    // Logo, outside any group, and the device picture
    ControlTemplate{1094, K::Picture, "Quarnex", 599, 10, 104, 37, A::Left, S::None, kLogoPicture, kNoNumber},
    Group(kNoNumber, "Device picture", 7, 251, 200, 94),
    ControlTemplate{1093, K::Picture, "HVX-5170", 15, 267, 180, 73, A::Left, S::None, kModulePicture, kNoNumber},

    // Cat 0x01 - Device properties
    Group(1031, "       Cat 0x01 - Device properties", 7, 50, 133, 197),
    ReadButton(1007, 11, 48),
    Label("1. FPGA version:", 13, 66, 55, 8, 1005),
    Field(1005, 85, 64, 30, 12, S::ReadOnly),
    Label("3. Firmware version:", 13, 82, 67, 8, 1006),
    Field(1006, 85, 81, 30, 12, S::ReadOnly),
    Label("4. S/N:", 13, 99, 24, 8, 1010),
    Field(1010, 47, 98, 68, 12, S::ReadOnly),
    Label("5. Type:", 13, 116, 28, 8, 1011),
    Field(1011, 47, 115, 68, 12, S::ReadOnly),
    Label("6. Hardware revision:", 13, 134, 70, 8, 1026),
    Field(1026, 85, 132, 30, 12, S::ReadOnly),
    Label("7. Bootloader version:", 13, 151, 72, 8, 1075),
    Field(1075, 86, 149, 30, 12, S::ReadOnly),
    Label("8. Production date:", 13, 168, 63, 8, 1012),
    Field(1012, 79, 166, 36, 12, S::ReadOnly),
    Label("9. I2C address:", 13, 184, 51, 8, 1027),
    Field(1027, 79, 183, 36, 12, S::Writable),
    WriteButton(1038, 119, 183),
    Legend("See manual for options", 24, 198, 106, 8, 1027),

    // Cat 0x90 - Receiver settings
    Group(1040, "       Cat 0x90 - Receiver settings", 150, 50, 134, 197),
    ReadButton(1008, 154, 48),
    Label("3. Frequency:", 157, 66, 46, 8, 1018),
    Field(1018, 210, 64, 49, 12, S::Writable),
    WriteButton(1021, 262, 64),
    Label("9. LNB enable:", 157, 83, 48, 8, 1035),
    Field(1035, 228, 81, 30, 12, S::Writable),
    WriteButton(1036, 262, 81),
    Legend("0 = Disabled; 1 = Enabled", 164, 96, 114, 8, 1035),
    Label("10. LNB voltage:", 157, 109, 54, 8, 1043),
    Field(1043, 227, 108, 30, 12, S::Writable),
    WriteButton(1044, 261, 108),
    Legend("0 = 13V; 1 = 14V", 164, 121, 68, 8, 1043),
    Legend("2 = 18V; 3 = 19V", 164, 131, 70, 8, 1043),
    Label("11. LNB 22kHz tone:", 157, 144, 66, 8, 1039),
    Field(1039, 228, 143, 30, 12, S::Writable),
    WriteButton(1042, 262, 143),
    Legend("0 = Disabled; 1 = Enabled", 164, 157, 93, 8, 1039),
    Label("12. DVB-S2 ISI:", 157, 171, 52, 8, 1045),
    Field(1045, 210, 169, 49, 12, S::Writable),
    WriteButton(1047, 262, 169),
    Label("14. Tuner mode:", 157, 186, 57, 8, 1013),
    Field(1013, 229, 185, 30, 12, S::Writable),
    WriteButton(1014, 262, 185),
    Legend("0=Auto; 1=Set Bandwidth", 164, 198, 115, 9, 1013),
    Legend("2=Man DVB-S; 3= Man DVB-S2/X", 164, 206, 115, 9, 1013),
    Label("5. Symbol Rate:", 157, 220, 68, 8, 1022),
    Field(1022, 210, 217, 49, 12, S::Writable),
    WriteButton(1023, 263, 217),
    Label("15. Tuner Bandwidth:", 157, 236, 72, 9, 1024),
    Field(1024, 230, 233, 29, 12, S::Writable),
    WriteButton(1025, 263, 233),

    // Cat 0x91 - Receiver status
    Group(1041, "       Cat 0x91 - Receiver status", 294, 49, 130, 198),
    ReadButton(1009, 299, 47),
    Label("1. Locked:", 302, 66, 34, 8, 1067),
    Field(1067, 373, 64, 42, 12, S::ReadOnly),
    Label("2. Freq:", 302, 82, 27, 8, 1048),
    Field(1048, 357, 80, 58, 12, S::ReadOnly),
    Label("3. BW:", 302, 99, 23, 8, 1049),
    Field(1049, 357, 97, 58, 12, S::ReadOnly),
    Label("4. ModType:", 301, 116, 42, 8, 1046),
    Field(1046, 357, 114, 58, 12, S::ReadOnly),
    Label("5. Code rate:", 301, 133, 44, 8, 1066),
    Field(1066, 373, 130, 42, 12, S::ReadOnly),
    Label("6. Roll-off:", 302, 150, 36, 8, 1077),
    Field(1077, 373, 147, 42, 12, S::ReadOnly),
    Label("7. Frame length:", 301, 166, 54, 8, 1063),
    Field(1063, 373, 164, 42, 12, S::ReadOnly),
    Label("8. Pilots", 302, 182, 26, 8, 1064),
    Field(1064, 373, 180, 42, 12, S::ReadOnly),
    Label("9. Spectrum inv.:", 302, 198, 56, 8, 1065),
    Field(1065, 373, 196, 42, 12, S::ReadOnly),
    Label("10. SymRate:", 301, 215, 45, 8, 1068),
    Field(1068, 357, 213, 58, 12, S::ReadOnly),
    Label("11. Bitrate:", 301, 232, 38, 8, 1078),
    Field(1078, 357, 230, 58, 12, S::ReadOnly),

    // Cat 0x92 - Receiver statistics
    Group(1050, "       Cat 0x92 - Receiver statistics", 434, 49, 128, 228),
    ReadButton(1016, 439, 47),
    Label("1. Power-level:", 442, 66, 50, 8, 1062),
    Field(1062, 512, 64, 42, 12, S::ReadOnly),
    Label("2. SNR:", 443, 82, 26, 8, 1060),
    Field(1060, 512, 80, 42, 12, S::ReadOnly),
    Label("3. MER:", 443, 99, 26, 8, 1061),
    Field(1061, 512, 97, 42, 12, S::ReadOnly),
    Label("4. Es/N0:", 443, 116, 31, 8, 1051),
    Field(1051, 512, 114, 42, 12, S::ReadOnly),
    Label("5. Eb/N0:", 443, 133, 32, 8, 1079),
    Field(1079, 512, 130, 42, 12, S::ReadOnly),
    Label("6. Link margin:", 443, 149, 48, 8, 1080),
    Field(1080, 512, 147, 42, 12, S::ReadOnly),
    Label("7. BER pre-Viterbi:", 443, 166, 60, 8, 1055),
    Field(1055, 512, 164, 42, 12, S::ReadOnly),
    Label("8. BER post-Vit:", 443, 183, 52, 8, 1057),
    Field(1057, 512, 180, 42, 12, S::ReadOnly),
    Label("9. BER pre-RS:", 443, 200, 49, 8, 1059),
    Field(1059, 512, 197, 42, 12, S::ReadOnly),
    Label("10. BER pre-LDPC:", 442, 216, 61, 8, 1081),
    Field(1081, 512, 213, 42, 12, S::ReadOnly),
    Label("11. BER post-LDPC:", 442, 232, 64, 8, 1056),
    Field(1056, 512, 229, 42, 12, S::ReadOnly),
    Label("12. BER post-BCH:", 442, 248, 61, 8, 1058),
    Field(1058, 512, 246, 42, 12, S::ReadOnly),
    Label("13. AGC", 442, 263, 27, 8, 1070),
    Field(1070, 512, 261, 42, 12, S::ReadOnly),

    // Cat 0x94 - Satellite Information
    Group(1052, "       Cat 0x94 - Satellite Information", 573, 49, 130, 217),
    ReadButton(1017, 578, 47),
    Label("1. State:", 581, 66, 30, 8, 1089),
    Field(1089, 635, 64, 58, 12, S::ReadOnly),
    Label("2. TS-ID:", 582, 82, 30, 8, 1087),
    Field(1087, 651, 80, 42, 12, S::ReadOnly),
    Label("3. Network ID:", 582, 99, 48, 8, 1088),
    Field(1088, 651, 97, 42, 12, S::ReadOnly),
    Label("4. Frequency:", 582, 116, 46, 8, 1090),
    Field(1090, 635, 113, 58, 12, S::ReadOnly),
    Label("5. Orbital Position:", 582, 133, 60, 8, 1091),
    Field(1091, 651, 130, 42, 12, S::ReadOnly),
    Label("6. West East Flag:", 582, 149, 60, 8, 1092),
    Field(1092, 651, 147, 42, 12, S::ReadOnly),
    Label("7. Polarization:", 582, 166, 49, 8, 1082),
    Field(1082, 651, 164, 42, 12, S::ReadOnly),
    Label("8. Roll-off:", 582, 183, 36, 8, 1084),
    Field(1084, 651, 180, 42, 12, S::ReadOnly),
    Label("9. Mod. system:", 582, 200, 53, 8, 1086),
    Field(1086, 651, 197, 42, 12, S::ReadOnly),
    Label("10. Mod. type:", 581, 216, 49, 8, 1095),
    Field(1095, 651, 213, 42, 12, S::ReadOnly),
    Label("11. Symbol rate:", 581, 232, 54, 8, 1083),
    Field(1083, 651, 229, 42, 12, S::ReadOnly),
    Label("12. FEC inner:", 581, 248, 47, 8, 1085),
    Field(1085, 651, 246, 42, 12, S::ReadOnly),

    // Cat 0x02 - Overall configuration
    Group(1072, "       Cat 0x02 - Overall configuration", 218, 272, 206, 73),
    ReadButton(1076, 222, 269),
    Label("3. Volatile settings:", 228, 285, 62, 8, 1073),
    Field(1073, 369, 283, 30, 12, S::Writable),
    WriteButton(1074, 403, 283),
    Legend("0 = Settings non-volatile; 1 = Settings volatile", 236, 299, 148, 8, 1073),
    Label("4. Persist all settings:", 228, 314, 70, 8, 1030),
    TextButton(1030, "Store in FLASH", 330, 312, 68, 12),
    Label("5. Number of writes to flash memory:", 228, 330, 120, 8, 1015),
    Field(1015, 368, 328, 30, 12, S::ReadOnly),

    // Cat 0x85 - Firmware upgrade (no read button)
    Group(1069, "Cat 0x85 - Firmware upgrade type 2 device", 434, 281, 269, 64),
    Label("1. Mode:", 444, 294, 30, 8, 1071),
    Field(1071, 482, 292, 73, 12, S::ReadOnly),
    ControlTemplate{1032, K::IconTextButton, "Select", 440, 310, 38, 12, A::Center, S::None, kFolderIcon,
                    kNoNumber},
    Field(1096, 482, 310, 213, 12, S::ReadOnly),
    TextButton(1097, "Upgrade", 628, 327, 68, 12),
};

constexpr std::array kMainTabOrder = {
    1001, 1005, 1007, 1093, 1094, 1099, 1100, 1008, 1006, 1010, 1011, 1012, 1014, 1018, 1021, 1035, 1036,
    1039, 1042, 1043, 1044, 1046, 1048, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065,
    1066, 1067, 1068, 1015, 1009, 1030, 1032, 1096, 1071, 1097, 1027, 1038, 1073, 1074, 1026, 1075, 1076,
    1049, 1077, 1078, 1016, 1051, 1079, 1080, 1081, 1017, 1082, 1083, 1084, 1085, 1086, 1087, 1088, 1089,
    1090, 1091, 1092, 1095, 1013, 1022, 1023, 1045, 1047, 1024, 1025, 1070,
};

// About box, in template order.
constexpr std::array kAboutControls = {
    ControlTemplate{kNoNumber, K::Icon, {}, 14, 14, 20, 20, A::Left, S::None, kProgramIcon, kNoNumber},
    ControlTemplate{1111, K::Label, "Hvx5170BUtil", 40, 15, 114, 8, A::Left, S::None, 0, kNoNumber},
    Label("Utility to view the status and control the", 40, 30, 147, 8, kNoNumber),
    Label("parameters of the HVX-5170B", 40, 40, 147, 8, kNoNumber),
    Label("Linux edition, built with Qt 6", 40, 55, 147, 8, kNoNumber),
    ControlTemplate{1, K::DefaultButton, "OK", 170, 77, 50, 14, A::Center, S::None, 0, kNoNumber},
};

constexpr std::array kAboutTabOrder = {1};

constexpr DialogTemplate kMain{
    kMainDialog, "HVX-5170B Utility - View Status and Control Parameters", 710, 353, "MS Shell Dlg", 8,
    true, false, false, true, kProgramIcon, kMainControls, kMainTabOrder,
};

constexpr DialogTemplate kAbout{
    kAboutDialog, "About Hvx5170BUtil", 227, 98, "MS Shell Dlg", 8,
    false, false, false, false, kProgramIcon, kAboutControls, kAboutTabOrder,
};

} // namespace

const DialogTemplate* FindDialogTemplate(int number)
{
    switch (number) {
    case kMainDialog:
        return &kMain;
    case kAboutDialog:
        return &kAbout;
    default:
        return nullptr;
    }
}

const ControlTemplate* FindControl(const DialogTemplate& dialog, int number)
{
    if (number == kNoNumber)
        return nullptr;
    const auto it = std::ranges::find(dialog.controls, number, &ControlTemplate::number);
    return it == dialog.controls.end() ? nullptr : &*it;
}

std::string_view LabelOf(const DialogTemplate& dialog, int number)
{
    if (number == kNoNumber)
        return {};
    for (const ControlTemplate& c : dialog.controls) {
        if (c.kind == ControlKind::Label && c.buddy == number)
            return c.text;
    }
    return {};
}

std::string_view LoadResourceString(int number)
{
    return number == kAboutMenuString ? std::string_view{"&About Hvx5170BUtil..."} : std::string_view{};
}

bool IsTabStop(const ControlTemplate& control)
{
    return control.number != kNoNumber && control.kind != ControlKind::GroupBox &&
           control.kind != ControlKind::Label;
}

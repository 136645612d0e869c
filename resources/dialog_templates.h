// The program's dialog templates and string table as plain data, in dialog
// units. The Qt dialog builds its window from these; the command-line tool
// prints the same labels.
#pragma once

#include <span>
#include <string_view>

enum class ControlKind {
    GroupBox,       // frame with a caption; not bound to any object
    Label,          // static text naming a field ("5. Type:")
    Legend,         // static text under a writable field explaining its values
    ValueField,     // single-line edit bound to a QxEdit
    ComboBox,       // editable drop-down with a sorted list, bound to a QxCombo
    ReadButton,     // 14 x 12 icon button (refresh arrow) over a group's corner
    WriteButton,    // 14 x 12 icon button (pencil) right of its field
    IconTextButton, // icon left of a caption ("Select")
    TextButton,     // plain push button without icon ("Store in FLASH", "Upgrade")
    Picture,        // PngImageCtrl showing a PNG resource
    Icon,           // static icon (the About box's program icon)
    DefaultButton,  // the About box's "OK"
};

enum class TextAlign { Left, Right, Center };

// How the dialog's initialisation leaves a value field.
enum class FieldState { None, ReadOnly, Writable };

inline constexpr int kNoNumber = 0;

struct ControlTemplate {
    int number;            // control number, kNoNumber for unnumbered statics and frames
    ControlKind kind;
    std::string_view text; // caption, label text or window text; may be empty
    int x, y, width, height;
    TextAlign align;
    FieldState state;
    int resource;          // icon for buttons and icons, PNG for pictures; 0 for none
    int buddy;             // labels and legends: the control they describe; else kNoNumber
};

struct DialogTemplate {
    int number;
    std::string_view caption;
    int width, height;
    std::string_view fontFace;
    int fontPoints;
    bool minimizeBox;
    bool maximizeBox;
    bool sizable;
    bool taskbarEntry;
    int icon;
    std::span<const ControlTemplate> controls;
    std::span<const int> tabOrder; // numbered controls in template order
};

inline constexpr int kAboutDialog = 100;
inline constexpr int kMainDialog = 102;
inline constexpr int kAboutMenuString = 101;
inline constexpr int kProgramIcon = 128;
inline constexpr int kRefreshIcon = 129;
inline constexpr int kPencilIcon = 130;
inline constexpr int kFolderIcon = 134;
inline constexpr int kModulePicture = 133;
inline constexpr int kLogoPicture = 134;

// Null for a template number the program does not have.
const DialogTemplate* FindDialogTemplate(int number);
// Null when the template has no control of that number (kNoNumber never matches).
const ControlTemplate* FindControl(const DialogTemplate& dialog, int number);
// The label naming a control ("5. Type:" for control_id::kModuleType); empty
// when it has none.
std::string_view LabelOf(const DialogTemplate& dialog, int number);
// Entries of the string table; empty for an unknown number.
std::string_view LoadResourceString(int number);

// Takes focus from the keyboard: every numbered control but group boxes and static texts.
bool IsTabStop(const ControlTemplate& control);

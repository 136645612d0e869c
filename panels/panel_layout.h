// Each panel's fields in display order, with the dialog template's labels and
// captions, so that the command-line tool lists what the dialog shows.
#pragma once

#include <span>
#include <string_view>

struct PanelField {
    int control;
    std::string_view label;     // "5. Type:"
    int writeButton;            // 0 for a read-only field
};

struct PanelLayout {
    int groupBox;
    std::string_view caption;   // as the template has it, leading blanks included
    int readButton;
    std::span<const PanelField> fields;
};

// The six category panels in the order RefreshAll reads them.
std::span<const PanelLayout> PanelLayouts();

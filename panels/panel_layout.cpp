#include "panels/panel_layout.h"

#include <array>
#include <vector>

#include "resources/dialog_templates.h"

namespace {

struct FieldNumbers {
    int control;
    int writeButton;
};

struct PanelNumbers {
    int groupBox;
    int readButton;
    std::vector<FieldNumbers> fields;
};

const std::array<PanelNumbers, 6> kPanels = {{
    {1031, 1007, {{1005, 0}, {1006, 0}, {1010, 0}, {1011, 0}, {1026, 0}, {1075, 0},
                  {1012, 0}, {1027, 1038}}},
    {1072, 1076, {{1073, 1074}, {1015, 0}}},
    {1040, 1008, {{1018, 1021}, {1035, 1036}, {1043, 1044}, {1039, 1042}, {1045, 1047},
                  {1013, 1014}, {1022, 1023}, {1024, 1025}}},
    {1041, 1009, {{1067, 0}, {1048, 0}, {1049, 0}, {1046, 0}, {1066, 0}, {1077, 0},
                  {1063, 0}, {1064, 0}, {1065, 0}, {1068, 0}, {1078, 0}}},
    {1050, 1016, {{1062, 0}, {1060, 0}, {1061, 0}, {1051, 0}, {1079, 0}, {1080, 0},
                  {1055, 0}, {1057, 0}, {1059, 0}, {1081, 0}, {1056, 0}, {1058, 0},
                  {1070, 0}}},
    {1052, 1017, {{1089, 0}, {1087, 0}, {1088, 0}, {1090, 0}, {1091, 0}, {1092, 0},
                  {1082, 0}, {1084, 0}, {1086, 0}, {1095, 0}, {1083, 0}, {1085, 0}}},
}};

struct Tables {
    std::array<std::vector<PanelField>, 6> fields;
    std::array<PanelLayout, 6> layouts;
};

Tables BuildTables() {
    Tables tables{};
    const DialogTemplate* dialog = FindDialogTemplate(kMainDialog);
    for (std::size_t i = 0; i < kPanels.size(); ++i) {
        const PanelNumbers& panel = kPanels[i];
        for (const FieldNumbers& field : panel.fields) {
            tables.fields[i].push_back(
                {field.control, dialog ? LabelOf(*dialog, field.control) : std::string_view{},
                 field.writeButton});
        }
        const ControlTemplate* group = dialog ? FindControl(*dialog, panel.groupBox) : nullptr;
        tables.layouts[i] = {panel.groupBox, group ? group->text : std::string_view{},
                             panel.readButton, tables.fields[i]};
    }
    return tables;
}

}  // namespace

std::span<const PanelLayout> PanelLayouts() {
    static const Tables tables = BuildTables();
    return tables.layouts;
}

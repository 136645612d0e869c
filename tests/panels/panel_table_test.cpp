// The panel tables against the dialog template and the catalogue: a row with
// a wrong control, write button or setting would show one field's value under
// another's label, or write the wrong setting.
#include "panels/panel_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <set>
#include <string>

#include "resources/control_ids.h"
#include "resources/dialog_templates.h"

namespace {

const DialogTemplate& Main() { return *FindDialogTemplate(kMainDialog); }

// The number a label starts with: "12. DVB-S2 ISI:" -> 12.
int LabelNumber(std::string_view label) {
    int number = -1;
    std::from_chars(label.data(), label.data() + label.size(), number);
    return number;
}

TEST(PanelTables, EveryRowMatchesTheTemplateAndTheCatalogue) {
    std::set<int> controls;
    for (const PanelTable& panel : PanelTables()) {
        char category[16];
        std::snprintf(category, sizeof category, "Cat 0x%02X - ", panel.category);
        EXPECT_TRUE(PanelCaption(panel).starts_with(category)) << panel.name;
        const ControlTemplate* read = FindControl(Main(), panel.readButton);
        ASSERT_NE(read, nullptr) << panel.name;
        EXPECT_EQ(read->kind, ControlKind::ReadButton) << panel.name;

        std::set<std::string_view> keys;
        for (const FieldRow& field : panel.fields) {
            std::string where(panel.name);
            where += ".";
            where += field.key;
            const ControlTemplate* control = FindControl(Main(), field.control);
            ASSERT_NE(control, nullptr) << where;
            EXPECT_EQ(control->kind, ControlKind::ValueField) << where;
            EXPECT_TRUE(controls.insert(field.control).second) << where;
            // The label names the setting by its number.
            EXPECT_EQ(LabelNumber(FieldLabel(field)), static_cast<int>(field.setting)) << where;
            EXPECT_NE(HvxFindSetting(panel.category, field.setting), nullptr) << where;
            // A writable field has its write button, a read-only one none.
            const bool writable = control->state == FieldState::Writable;
            EXPECT_EQ(field.writeButton != 0, writable) << where;
            if (field.writeButton != 0) {
                const ControlTemplate* button = FindControl(Main(), field.writeButton);
                ASSERT_NE(button, nullptr) << where;
                EXPECT_EQ(button->kind, ControlKind::WriteButton) << where;
            }
            EXPECT_TRUE(keys.insert(field.key).second) << where;
            for (char c : field.key) {
                const auto u = static_cast<unsigned char>(c);
                EXPECT_TRUE(std::islower(u) || std::isdigit(u) || c == '_') << where;
            }
        }
    }
}

// Every value field and write button of the six panels' group boxes is in a
// table: nothing else lists them.
TEST(PanelTables, CoverEveryFieldOfTheirGroups) {
    for (const ControlTemplate& control : Main().controls) {
        if (control.kind != ControlKind::ValueField && control.kind != ControlKind::WriteButton) {
            continue;
        }
        const bool elsewhere = control.number == control_id::kStatusField ||
                               control.number == control_id::kModeField ||
                               control.number == control_id::kFirmwareFileField;
        EXPECT_EQ(FindFieldRow(control.number) != nullptr, !elsewhere) << control.number;
    }
}

TEST(PanelTables, NamesAndTheReadingOrder) {
    std::string names;
    for (const PanelTable& panel : PanelTables()) names += std::string(panel.name) + " ";
    EXPECT_EQ(names, "device config settings status statistics satellite ");
    EXPECT_EQ(FindPanelTable("statistics"), &Panel(PanelId::Statistics));
    EXPECT_EQ(FindPanelTable("stats"), nullptr);
    EXPECT_EQ(FieldName(Row(PanelId::Device, 5)), "Type");
    EXPECT_EQ(FieldName(Row(PanelId::Statistics, 13)), "AGC");   // a label without colon
}

// The structured value of a field: its rule's text, and the number with the
// row's unit where the text holds one.
TEST(PanelTables, ShowAFieldWithItsNumberAndUnit) {
    struct Case {
        PanelId panel;
        std::uint32_t setting;
        std::uint64_t raw;
        const wchar_t* text;
        std::optional<double> number;
        std::string_view unit;
        bool marker;
    };
    const Case cases[] = {
        {PanelId::Statistics, 1, 0xFFFFFE9Cu, L"-35.60dBmV", -35.6, "dBmV", false},
        {PanelId::Statistics, 2, 0x80000000u, L"-", std::nullopt, "dB", true},
        {PanelId::Statistics, 11, 1ull << 40, L"5.96e-08", 1.0 / (1 << 24), "", false},
        {PanelId::Status, 2, 1150011, L"1.150.011", 1150011, "kHz", false},
        {PanelId::Status, 11, 0x80000000u, L"N/A", std::nullopt, "bit/s", true},
        {PanelId::Settings, 3, 4294967295u, L"4294967295", 4294967295.0, "kHz", false},
        {PanelId::Satellite, 11, 0x0275000, L"27.5000 M", 27.5, "MBd", false},
        {PanelId::Device, 9, 0x60, L"0x60", 96, "", false},
        {PanelId::Device, 3, 123, L"v12.3", std::nullopt, "", false},
    };
    for (const Case& c : cases) {
        const FieldValue value = ShowFieldValue(Panel(c.panel), Row(c.panel, c.setting), c.raw);
        EXPECT_EQ(value.shown.text, c.text);
        EXPECT_EQ(value.shown.number, c.number) << value.control;
        EXPECT_EQ(value.unit, c.unit) << value.control;
        EXPECT_EQ(value.shown.marker, c.marker) << value.control;
        EXPECT_EQ(value.raw, c.raw);
    }
    const FieldValue locked = ShowFieldValue(Panel(PanelId::Status), Row(PanelId::Status, 1), 1);
    EXPECT_EQ(locked.shown.flag, true);
    const FieldValue unlocked = ShowFieldValue(Panel(PanelId::Status), Row(PanelId::Status, 1), 2);
    EXPECT_EQ(unlocked.shown.flag, false);
    EXPECT_EQ(unlocked.shown.text, L"FALSE");
}

}  // namespace

#include "panels/panel_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every field the tool lists has the dialog's label and caption; a wrong
// control number would come out without one.
TEST(PanelLayoutTest, EveryFieldHasItsTemplateLabel) {
    std::set<int> seen;
    ASSERT_EQ(PanelLayouts().size(), 6u);
    for (const PanelLayout& panel : PanelLayouts()) {
        EXPECT_TRUE(panel.caption.starts_with("       Cat 0x")) << panel.groupBox;
        for (const PanelField& field : panel.fields) {
            EXPECT_FALSE(field.label.empty()) << field.control;
            EXPECT_TRUE(seen.insert(field.control).second) << field.control;
        }
    }
    EXPECT_EQ(PanelLayouts()[0].fields[3].label, "5. Type:");
    EXPECT_EQ(PanelLayouts()[5].caption, "       Cat 0x94 - Satellite Information");
}

}  // namespace

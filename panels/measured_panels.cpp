// Category 0x91 "Receiver status" and category 0x92 "Receiver statistics":
// read-only, normal operation only, every setting of the table in order (the
// six bit-error ratios of 0x92 as 8-byte values).
#include "panels/panel_flows.h"
#include "panels/panel_io.h"

namespace {

void ReadMeasuredPanel(PanelId id, Hvx5170UtilAppCore& app, PanelView& view) {
    const PanelTable& panel = Panel(id);
    panel_io::ResetReadOnlyPanel(view, panel, app.m_operatingMode);
    if (app.m_operatingMode == MODE_NORMAL) {
        panel_io::ReadFieldsInOrder(view, panel);
    }
}

}  // namespace

void ResetReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    panel_io::ResetReadOnlyPanel(view, Panel(PanelId::Status), app.m_operatingMode);
}

void ReadReceiverStatusPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ReadMeasuredPanel(PanelId::Status, app, view);
}

void ResetStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    panel_io::ResetReadOnlyPanel(view, Panel(PanelId::Statistics), app.m_operatingMode);
}

void ReadStatisticsPanel(Hvx5170UtilAppCore& app, PanelView& view) {
    ReadMeasuredPanel(PanelId::Statistics, app, view);
}

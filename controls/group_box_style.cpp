#include "controls/group_box_style.h"

#include <QFontMetrics>

void StyleAsDialogGroupBox(QGroupBox& box)
{
    const int halfCaption = QFontMetrics(box.font()).height() / 2;
    box.setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 0px;"
                                     " margin-top: %1px; }"
                                     "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                                     " left: %2px; padding: 0px 1px; }")
                          .arg(halfCaption)
                          .arg(kGroupCaptionInset));
}

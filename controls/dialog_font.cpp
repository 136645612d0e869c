#include "controls/dialog_font.h"

#include <QFontMetrics>

QFont DialogFont()
{
    // DejaVu Sans (fonts-dejavu-core) at 8 points: its proportions leave every
    // label of the templates room within its rectangle.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int alphabet =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(alphabet / 26 + 1) / 2, metrics.height()};
}

QRect ToPixels(const ControlTemplate& control, DialogBaseUnits base)
{
    const PixelRect r = MapDialogRect(control.x, control.y, control.width, control.height, base);
    return {r.x, r.y, r.width, r.height};
}

QSize ToPixels(const DialogTemplate& dialog, DialogBaseUnits base)
{
    return {MapDialogX(dialog.width, base), MapDialogY(dialog.height, base)};
}

// The font every window built from a dialog template is laid out in, and the
// dialog base units measured from it.
#pragma once

#include <QFont>
#include <QRect>

#include "resources/dialog_templates.h"
#include "resources/dialog_units.h"

QFont DialogFont();
// Average character width (of A-Z and a-z, rounded as Windows rounds it) and height.
DialogBaseUnits BaseUnitsOf(const QFont& font);
QRect ToPixels(const ControlTemplate& control, DialogBaseUnits base);
QSize ToPixels(const DialogTemplate& dialog, DialogBaseUnits base);

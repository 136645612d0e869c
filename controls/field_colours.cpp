#include "controls/field_colours.h"

#include <QApplication>
#include <QPalette>

QColor ButtonFaceColour() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }

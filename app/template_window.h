// Builds a window's controls from a dialog template: each control at its
// place in pixels, mapped from dialog units with the dialog font's metrics.
#pragma once

#include <map>

#include <QString>

#include "resources/dialog_templates.h"
#include "resources/dialog_units.h"

class QWidget;

struct TemplateWindow {
    DialogBaseUnits units{};
    std::map<int, QWidget*> numbered;            // by control number
    std::map<const ControlTemplate*, QWidget*> all; // every control, numbered or not
};

// Creates every control of the template as a child of the container (the
// dialog itself, or the widget that scrolls inside it), sets the container's
// font and fixed size, and chains the tab order. Value fields,
// buttons, pictures and the combo box are created as the program's own
// control classes; the caller binds and initialises them.
TemplateWindow BuildTemplateWindow(QWidget& container, const DialogTemplate& tpl);

QString TemplateText(std::string_view text);

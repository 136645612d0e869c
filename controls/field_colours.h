// The colour scheme of the value fields and the port box.
#pragma once

#include <QColor>

namespace field_colours {
inline const QColor kNormal{230, 245, 255};   // editable, untouched: light blue
inline const QColor kReadOnly{255, 255, 230}; // light yellow
inline const QColor kEdited{255, 200, 200};   // typed by the user, not yet written: pink
inline const QColor kText{0, 0, 60};          // dark blue, in every state
} // namespace field_colours

// The button-face colour of the application palette, read now.
QColor ButtonFaceColour();

// Where a companion window opens beside the main window: within the screen's
// available area, beside the main window when there is room for it there,
// else over the side of the main window with the most room.
#pragma once

#include <QRect>
#include <QSize>

// The frame rectangle for a window that would like `wanted` (frame size) and
// needs at least `least`, next to a main window whose frame is `main`.
// Beside the main window, narrowed down to `least` if need be; otherwise
// against the screen edge on the side with more room, over the main window.
// Never larger than `available`, and inside it.
QRect PlaceBeside(const QRect& available, const QRect& main, QSize wanted, QSize least);

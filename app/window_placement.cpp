#include "app/window_placement.h"

#include <algorithm>

QRect PlaceBeside(const QRect& available, const QRect& main, QSize wanted, QSize least)
{
    QSize size = wanted.boundedTo(available.size());
    const int roomRight = available.right() - main.right();
    const int roomLeft = main.left() - available.left();
    const bool right = roomRight >= roomLeft;
    const int room = right ? roomRight : roomLeft;
    if (room >= least.width())
        size.setWidth(std::min(size.width(), room));
    const int x = right ? std::min(main.right() + 1, available.right() + 1 - size.width())
                        : std::max(main.left() - size.width(), available.left());
    const int y = std::clamp(main.top(), available.top(), available.bottom() + 1 - size.height());
    return QRect(QPoint(x, y), size);
}

#include "resources/dialog_units.h"

int MapDialogUnits(int value, int base, int divisor)
{
    const long long product = static_cast<long long>(value) * base;
    const long long half = divisor / 2;
    return static_cast<int>(product >= 0 ? (product + half) / divisor : (product - half) / divisor);
}

int MapDialogX(int units, DialogBaseUnits base) { return MapDialogUnits(units, base.cx, 4); }

int MapDialogY(int units, DialogBaseUnits base) { return MapDialogUnits(units, base.cy, 8); }

PixelRect MapDialogRect(int x, int y, int width, int height, DialogBaseUnits base)
{
    return {MapDialogX(x, base), MapDialogY(y, base), MapDialogX(width, base), MapDialogY(height, base)};
}

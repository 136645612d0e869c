// Dialog units to pixels, as the Windows dialog manager maps them: a horizontal
// unit is a quarter of the font's average character width, a vertical unit an
// eighth of its height. One routine for every window built from a template.
#pragma once

struct DialogBaseUnits {
    int cx; // average character width of the dialog font, pixels
    int cy; // character height of the dialog font, pixels
};

struct PixelRect {
    int x, y, width, height;
};

// value * base / divisor, rounded to nearest (halves away from zero).
int MapDialogUnits(int value, int base, int divisor);
int MapDialogX(int units, DialogBaseUnits base);
int MapDialogY(int units, DialogBaseUnits base);
PixelRect MapDialogRect(int x, int y, int width, int height, DialogBaseUnits base);

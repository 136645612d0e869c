// Group boxes of the dialog templates drawn as the templates expect: an etched
// frame whose top line runs through the middle of the caption, the caption
// set in from the left edge. The template's rectangle starts at the caption's
// top, and the read buttons sit over the frame's top-left corner, left of the
// caption's letters (which is what the captions' leading blanks are for).
#pragma once

#include <QGroupBox>

// Pixels between the frame's left edge and the caption.
inline constexpr int kGroupCaptionInset = 9;

void StyleAsDialogGroupBox(QGroupBox& box);

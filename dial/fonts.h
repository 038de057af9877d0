#pragma once

#include <QFont>

// The dial's fonts. "MS Sans Serif" is asked for first; on Linux Liberation
// Sans stands in for it (DejaVu Sans is wider still and clips the readout),
// the default font narrowed so that every text keeps inside the box the
// layout was made for. Sizes are fixed in pixels at 96 dpi, as the layout in
// twips assumes.
enum class DialFont {
    Default,     // 8.25 pt, the window's default font, 95 % wide
    RowCaption,  // 8.25 pt bold
    Title,       // 12 pt bold italic
    Readout,     // 18 pt bold
};

QFont dialFont(DialFont which);

#pragma once

#include <QFont>

// The dial's fonts. "MS Sans Serif" is asked for first; on Linux the
// metric-compatible Liberation Sans stands in for it, so the text keeps the
// width the layout was made for (DejaVu Sans is wider and clips the readout).
// Sizes are fixed in pixels at 96 dpi, as the layout in twips assumes.
enum class DialFont {
    Default,     // 8.25 pt, the window's default font
    RowCaption,  // 8.25 pt bold
    Title,       // 12 pt bold italic
    Readout,     // 18 pt bold
};

QFont dialFont(DialFont which);

#include "fonts.h"

#include <QStringList>

namespace {
// Point sizes at 96 dpi: 8.25 pt is 11 px, 12 pt is 16 px, 18 pt is 24 px.
constexpr int kDefaultPixels = 11;
constexpr int kTitlePixels = 16;
constexpr int kReadoutPixels = 24;
// Liberation Sans keeps Arial's widths, and MS Sans Serif, which the dial's
// boxes were made for, is narrower: at full width the longest notes ("...
// Automatically controlled data stations") run up to 7 px past their boxes
// and lose their last letters. Narrowed to 95 % every note, scale caption and
// legend caption shows whole with 4 px to spare, at device pixel ratio 1 and 2
// alike; the height stays that of 8.25 pt.
constexpr int kDefaultStretch = 95;  // percent of the face's normal width
} // namespace

QFont dialFont(DialFont which)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    switch (which) {
    case DialFont::Default:
        font.setPixelSize(kDefaultPixels);
        font.setStretch(kDefaultStretch);
        break;
    case DialFont::RowCaption:
        font.setPixelSize(kDefaultPixels);
        font.setBold(true);
        break;
    case DialFont::Title:
        font.setPixelSize(kTitlePixels);
        font.setBold(true);
        font.setItalic(true);
        break;
    case DialFont::Readout:
        font.setPixelSize(kReadoutPixels);
        font.setBold(true);
        break;
    }
    return font;
}

#include "fonts.h"

#include <QStringList>

namespace {
// Point sizes at 96 dpi: 8.25 pt is 11 px, 12 pt is 16 px, 18 pt is 24 px.
constexpr int kDefaultPixels = 11;
constexpr int kTitlePixels = 16;
constexpr int kReadoutPixels = 24;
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

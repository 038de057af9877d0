#include "readout.h"

#include <cmath>

namespace {
constexpr int kSignificantDigits = 15;
constexpr int kWidth = 8;
constexpr int kWidthBelow10MHz = 7;
} // namespace

QString readoutText(double frequencyMHz, QChar decimalPoint)
{
    // Decimals that leave 15 significant digits in fixed-point notation.
    int decimals = kSignificantDigits - 1;
    if (frequencyMHz != 0.0)
        decimals -= int(std::floor(std::log10(std::fabs(frequencyMHz))));
    decimals = std::max(decimals, 0);

    QString text = QString::number(frequencyMHz, 'f', decimals);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    text.replace(QLatin1Char('.'), decimalPoint);
    if (!text.contains(decimalPoint))
        text += decimalPoint;

    const int width = frequencyMHz < 10.0 ? kWidthBelow10MHz : kWidth;
    while (text.size() < width)
        text += QLatin1Char('0');
    return text;
}

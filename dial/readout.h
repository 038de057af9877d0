#pragma once

#include <QChar>
#include <QString>

// The readout's text for a frequency in MHz: fixed-point with at most 15
// significant digits, trailing zeros dropped, then padded with zeros to 8
// characters (7 below 10 MHz), so 14.25 reads "14.25000" and 7.10106 reads
// "7.10106". Digits beyond the fifth decimal are kept, never cut or rounded
// away. decimalPoint is the separator of the operator's regional settings.
QString readoutText(double frequencyMHz, QChar decimalPoint);

// The readout before the radio has answered.
inline const QString kInitialReadout = QStringLiteral("10.14000");

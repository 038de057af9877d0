#include "portentry.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r');
}
} // namespace

std::optional<double> leadingNumber(const QString &text)
{
    // Gather the characters that can make up a number, skipping blanks, and
    // stop at the first that cannot continue it.
    QString number;
    bool digits = false;
    bool point = false;
    bool exponent = false;
    bool exponentDigits = false;
    for (const QChar c : text) {
        if (isBlank(c))
            continue;
        const QChar last = number.isEmpty() ? QChar() : number.back();
        if (c.isDigit() && c.unicode() < 128) {
            number += c;
            (exponent ? exponentDigits : digits) = true;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-'))
                   && (number.isEmpty() || last == QLatin1Char('e'))) {
            number += c;
        } else if (c == QLatin1Char('.') && !point && !exponent) {
            number += c;
            point = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d')
                    || c == QLatin1Char('D'))
                   && digits && !exponent) {
            number += QLatin1Char('e');
            exponent = true;
        } else {
            break;
        }
    }
    if (!digits)
        return std::nullopt;
    // An exponent mark with no digits after it does not belong to the number.
    if (exponent && !exponentDigits) {
        while (!number.isEmpty() && !number.back().isDigit() && number.back() != QLatin1Char('.'))
            number.chop(1);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    // Out of a double's range: a negative exponent makes the number too small
    // to tell from 0 (1e-400 is port 0), a positive one too large (1e400).
    const bool negative = number.startsWith(QLatin1Char('-'));
    if (number.contains(QLatin1String("e-")))
        return negative ? -0.0 : 0.0;
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
}

namespace {
// Reads text as the entry that `typed` stands for; messages quote `typed`.
PortEntry readEntry(const QString &text, const QString &typed)
{
    PortEntry entry;
    entry.text = typed;

    const QString trimmed = text.trimmed();
    // COMn is what the port dialog's own hint calls port n, and what a Windows
    // user types: it is port n on every system (/dev/ttyS{n-1} on Linux).
    static const QRegularExpression comName(QStringLiteral(R"(^COM(\d+)$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (const auto com = comName.match(trimmed); com.hasMatch())
        return readEntry(com.captured(1), typed);

    // A device name: a path, or a name that starts with a letter (ttyUSB0,
    // cu.usbserial). Those that hold no blanks only: "one" is not a device.
    static const QRegularExpression deviceName(
        QStringLiteral(R"(^(/|\\\\\.\\)\S+$|^(tty\S+|cu\.\S+|rfcomm\d+)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const std::optional<double> value = leadingNumber(text);
    if (!value && deviceName.match(trimmed).hasMatch()) {
        entry.kind = PortEntry::Kind::Device;
        entry.device = trimmed;
        return entry;
    }

    entry.noNumber = !value;
    // Round halves to even, as the default floating-point rounding does.
    const double rounded = std::nearbyint(value.value_or(0.0));
    if (!(rounded >= std::numeric_limits<std::int16_t>::min()
          && rounded <= std::numeric_limits<std::int16_t>::max())) {
        entry.kind = PortEntry::Kind::Overflow;
        return entry;
    }
    entry.number = int(rounded);
    return entry;
}
} // namespace

PortEntry readPortEntry(const QString &text)
{
    return readEntry(text, text);
}

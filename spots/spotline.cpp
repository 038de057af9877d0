/*
 * Reads spot lines into SpotLine values and derives from a spot's comment the mode it names and
 * the split it tells. parseSpotLine matches the whole line with one pattern. It then rejects the
 * line unless the frequency, call and time each pass their own check. modeFromComment and
 * splitFromComment work on the comment alone, and splitFromComment takes the mode to choose the
 * default step of a bare UP or DOWN.
 */
#include "spotline.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace {

// "DX de" SPOTTER [":"] FREQ CALL [COMMENT] HHMM "Z" [EXTRA]
const QRegularExpression &spotPattern()
{
    // The comment is lazy and optional, so four digits and a Z, followed only by an optional last
    // word, are taken as the time. The colon after the spotter is optional because some nodes cut
    // it off.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^DX de\s+([^\s:]+):?\s*(\S+)\s+(\S+)(?:\s+(.*?))?\s+(\d{4})Z(?:\s+(\S+))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool isCall(const QString &call)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[A-Z0-9/]+(-[0-9#]+)?$)"));
    bool digit = false;
    bool letter = false;
    for (QChar c : call) {
        digit = digit || c.isDigit();
        letter = letter || c.isLetter();
    }
    // A call needs at least one digit and one letter, so "CQ" or "599" is no call; the shape also
    // allows a trailing SSID or "-#".
    return call.size() <= kMaxCallLength && digit && letter && shape.match(call).hasMatch();
}

bool isLocator(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^[A-R]{2}[0-9]{2}([A-X]{2})?$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    return shape.match(text).hasMatch();
}

struct ModeWord
{
    const char *pattern;
    SpotMode mode;
};
// clang-format off
constexpr std::array<ModeWord, 9> kModeWords{{
    {"CW",                                                         SpotMode::Cw},
    {"SSB",                                                        SpotMode::Ssb},
    {"USB",                                                        SpotMode::Usb},
    {"LSB",                                                        SpotMode::Lsb},
    {"FT8|FT4|FT2|JT65|JT9|JS8|Q65|MSK144|FST4W?|WSPR|PSK\\d*|BPSK\\d*|QPSK\\d*|"
     "OLIVIA|MFSK\\d*|DIGI|DATA|PKT|DIGITAL",                       SpotMode::Data},
    {"RTTY",                                                       SpotMode::Rtty},
    {"AM",                                                         SpotMode::Am},
    {"FM",                                                         SpotMode::Fm},
    {"PHONE",                                                      SpotMode::Ssb},
}};
// clang-format on

} // namespace

std::optional<SpotLine> parseSpotLine(const QString &line)
{
    const QRegularExpressionMatch m = spotPattern().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    SpotLine spot;
    spot.spotter = m.captured(1).toUpper();
    bool number = false;
    spot.kHz = m.captured(2).toDouble(&number);
    // toDouble also reads "inf" and "nan", which the bounds below refuse.
    if (!number || !(spot.kHz > 0) || !(spot.kHz <= kMaxSpotKHz))
        return std::nullopt;
    spot.call = m.captured(3).toUpper();
    if (!isCall(spot.call))
        return std::nullopt;
    spot.comment = m.captured(4).trimmed();
    const int hhmm = m.captured(5).toInt();
    // "2460Z" gives hour 24 and is refused.
    if (hhmm / 100 > 23 || hhmm % 100 > 59)
        return std::nullopt;
    // "1234Z" gives 12 * 60 + 34 = 754.
    spot.minuteOfDay = hhmm / 100 * 60 + hhmm % 100;
    if (isLocator(m.captured(6)))
        spot.locator = m.captured(6).left(4).toUpper() + m.captured(6).mid(4).toLower();
    spot.skimmer = spot.spotter.endsWith(QLatin1String("-#"));
    return spot;
}

SpotMode modeFromComment(const QString &comment)
{
    static const std::vector<std::pair<QRegularExpression, SpotMode>> words = [] {
        std::vector<std::pair<QRegularExpression, SpotMode>> list;
        // Each word is fenced by look-arounds so it is found only on its own: "CW" does not match
        // in "CWT", nor "AM" in "AMP".
        for (const ModeWord &w : kModeWords)
            list.emplace_back(QRegularExpression(QStringLiteral(R"((?<![A-Z0-9])(?:%1)(?![A-Z0-9]))")
                                                     .arg(QLatin1StringView(w.pattern)),
                                                 QRegularExpression::CaseInsensitiveOption),
                              w.mode);
        return list;
    }();
    // The word that comes first wins: "CW, not RTTY" is CW.
    qsizetype first = comment.size();
    SpotMode mode = SpotMode::Unknown;
    for (const auto &[pattern, wordMode] : words) {
        const QRegularExpressionMatch m = pattern.match(comment);
        // The strict < makes the earlier table entry win when two words start at the same place.
        if (m.hasMatch() && m.capturedStart() < first) {
            first = m.capturedStart();
            mode = wordMode;
        }
    }
    return mode;
}

QString spotModeName(SpotMode mode)
{
    switch (mode) {
    case SpotMode::Unknown: return {};
    case SpotMode::Cw: return QStringLiteral("CW");
    case SpotMode::Ssb: return QStringLiteral("SSB");
    case SpotMode::Lsb: return QStringLiteral("LSB");
    case SpotMode::Usb: return QStringLiteral("USB");
    case SpotMode::Data: return QStringLiteral("data");
    case SpotMode::Rtty: return QStringLiteral("RTTY");
    case SpotMode::Am: return QStringLiteral("AM");
    case SpotMode::Fm: return QStringLiteral("FM");
    }
    return {};
}

std::optional<double> splitFromComment(const QString &comment, double kHz, SpotMode mode)
{
    static const QRegularExpression upDown(
        QStringLiteral(R"((?<![A-Z0-9])(UP|DOWN|DN)(?:\s*(\d+(?:\.\d+)?))?(?![A-Z]))"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression qsx(QStringLiteral(R"((?<![A-Z0-9])QSX\s*(\d+(?:\.\d+)?))"),
                                        QRegularExpression::CaseInsensitiveOption);
    std::optional<double> to;
    // QSX is looked for before UP and DOWN and wins when both appear.
    if (const QRegularExpressionMatch m = qsx.match(comment); m.hasMatch()) {
        // A figure of 1000 or more is taken as kHz, and one below 1000 with a point as MHz, so
        // "QSX 14.195" gives 14195. A whole number below 1000, such as "QSX 195", leaves no split.
        const double f = m.captured(1).toDouble();
        // Written in MHz when it has a point and is below 1000 ("QSX 14.195").
        if (f >= 1000)
            to = f;
        else if (m.captured(1).contains(u'.'))
            to = f * 1000;
    } else if (const QRegularExpressionMatch u = upDown.match(comment); u.hasMatch()) {
        // The pattern's trailing look-ahead keeps "UPDATE" from counting as UP, while "UP5" still
        // matches.
        const bool up = u.captured(1).compare(QLatin1String("UP"), Qt::CaseInsensitive) == 0;
        double by = 0;
        // Without a number, phone modes step 5 kHz and every other mode 1 kHz: a bare "UP" on a CW
        // spot at 14025 gives 14026.
        if (u.hasCaptured(2) && !u.captured(2).isEmpty())
            by = u.captured(2).toDouble();
        else
            by = (mode == SpotMode::Ssb || mode == SpotMode::Lsb || mode == SpotMode::Usb
                  || mode == SpotMode::Am || mode == SpotMode::Fm) ? 5 : 1;
        to = kHz + (up ? by : -by);
    }
    // "UP 0" lands on the spot's own frequency and gives nothing, as does a jump larger than
    // kMaxSplitKHz.
    if (!to || std::abs(*to - kHz) > kMaxSplitKHz || *to == kHz)
        return std::nullopt;
    return to;
}

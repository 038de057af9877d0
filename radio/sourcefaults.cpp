#include "sourcefaults.h"

namespace {
constexpr qsizetype kQuotedChars = 40;
} // namespace

QString quotedForMessage(const QString &typed)
{
    QString shown;
    for (const QChar c : typed) {
        if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (shown.size() <= kQuotedChars)
        return shown;
    return shown.left(kQuotedChars - 1) + QChar(0x2026);
}

/*
 * Splits a TCP byte stream into decoded lines. The unfinished part is kept in m_tail across feed
 * calls, and the rest of any line that passed the length bound is skipped. decodeLine serves both
 * finished lines and tail(), so a prompt is decoded the same way as a line.
 */
#include "linereader.h"

#include <QStringDecoder>

namespace {
constexpr char kBel = '\a';

bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
}

QString decodeLine(const QByteArray &bytes)
{
    // Stateless: each line is decoded on its own, so a bad sequence in one line cannot affect the
    // next.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

std::vector<QString> LineReader::feed(QByteArray bytes)
{
    // BEL is removed before measuring, so it never counts toward the bound.
    bytes.replace(kBel, QByteArray());
    std::vector<QString> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && !isLineEnd(bytes[end]))
            ++end;
        const bool ended = end < bytes.size();
        const qsizetype piece = end - start;
        if (m_skipping) {
            if (ended)
                m_skipping = false;
        } else if (m_tail.size() + piece > kMaxLineBytes) {
            // Counted once, when it passes the bound; its rest is skipped up
            // to its line end, however many reads that takes.
            ++m_dropped;
            m_tail.clear();
            m_skipping = !ended;
        } else {
            m_tail.append(bytes.constData() + start, piece);
            if (ended) {
                QString line = decodeLine(m_tail);
                m_tail.clear();
                while (!line.isEmpty() && line.back().isSpace())
                    line.chop(1);
                // With CR LF, the LF ends an empty piece, which is dropped here: "abc\r\n" yields
                // only "abc".
                if (!line.isEmpty())
                    lines.push_back(std::move(line));
            }
        }
        start = ended ? end + 1 : end;
    }
    return lines;
}

QString LineReader::tail() const
{
    return decodeLine(m_tail);
}

void LineReader::clearTail()
{
    m_tail.clear();
}

void LineReader::reset()
{
    m_tail.clear();
    m_skipping = false;
}

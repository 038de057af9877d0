#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Lines out of a byte stream that arrives in pieces of any size: a TCP read is
// not a line, so the unfinished tail is kept until its line end comes.
//
// A line ends at LF or CR (nodes send CR LF, LF, or LF CR; the empty lines
// between are dropped). BEL anywhere and trailing spaces are stripped. Text is
// UTF-8, or Latin-1 where it is not valid UTF-8 (older nodes and their users'
// comments). A line longer than kMaxLineBytes is dropped whole, even when it
// spans many reads, and counted in droppedLines(); the tail never holds more
// than kMaxLineBytes bytes.
class LineReader
{
public:
    static constexpr qsizetype kMaxLineBytes = 1024;

    // The whole lines finished by bytes, in order.
    std::vector<QString> feed(QByteArray bytes);
    // What came after the last line end, decoded as lines are: a prompt
    // without a line end ("login: ") is seen here. Trailing spaces are kept,
    // since a prompt's own space tells it apart from half a line.
    QString tail() const;
    void clearTail();
    int droppedLines() const { return m_dropped; }
    void reset();

private:
    QByteArray m_tail;
    bool m_skipping = false;  // inside a line too long to keep
    int m_dropped = 0;
};

// Bytes to text: UTF-8 when valid, else Latin-1, which reads any byte.
QString decodeLine(const QByteArray &bytes);

#include "statusline.h"

#include "fonts.h"
#include "screenreader.h"
#include "twips.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcTick)

namespace {
// One line of the row captions' bold font in the free stretch right of the
// 30 m row, between its notes and the 20 m row's notes, clear of the scale
// captions, the legend and every pointer place.
// A text too long for one line wraps to a second in the same stretch, down
// to where the 20 m row's notes begin, in a smaller font if it must.
constexpr int kStatusLeft = 1920;
constexpr int kStatusTop = 2310;
constexpr int kStatusWidth = 6120;
constexpr int kStatusHeight = 330;
// The smallest letters a long text is set in, as a share of the line's own
// font (8 of 11 pixels at the dial's size).
constexpr double kSmallestShare = 8.0 / 11.0;
// Grey digits while nothing is heard: an old reading is still legible, but
// does not read as the radio's frequency now.
const QColor kSilentDigits{0x90, 0x90, 0x90};
// The readout's box while the signal would leave the operator's privileges;
// the digits stay black on it.
const QColor kWarningBox{0xFF, 0xB0, 0x30};
// While the radio says it is sending outside, the box is red: no longer a
// signal that would leave the privileges, but one that does. Black digits
// keep a contrast of 6.5:1 on it.
const QColor kTransmittingBox{0xFF, 0x50, 0x50};
const QColor kWarningText{0xA0, 0x00, 0x00};
// The readout's frame while a frequency is typed into it: the style draws a
// focused frame in the highlight's colour, here a deep blue that no other
// state of the readout takes (8.6:1 on white).
const QColor kEditingHighlight{0x00, 0x33, 0x99};

QString editingWords()
{
    return QObject::tr("Editing: type a frequency in MHz, Enter to tune, Escape to go back.");
}
} // namespace

StatusLine::StatusLine(QWidget *frame, QLineEdit *readout, QLabel *mode, std::function<bool()> lightsOn)
    : m_label(new QLabel(frame)), m_readout(readout), m_mode(mode), m_lightsOn(std::move(lightsOn))
{
    m_label->setObjectName(QStringLiteral("lblStatus"));
    m_label->setGeometry(twipsToWidgetRect(kStatusLeft, kStatusTop, kStatusWidth, kStatusHeight));
    m_label->setFont(dialFont(DialFont::RowCaption));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setWordWrap(true);
    m_label->hide();
}

void StatusLine::fitText(const QString &line)
{
    // The window's scaling sets the line's font when the window grows: that
    // is the font to start from, not one made smaller for a long text before.
    if (m_label->font() != m_fittedFont)
        m_fullFont = m_label->font();
    QFont font = m_fullFont;
    const QRect box = m_label->contentsRect();
    const int smallest = std::max(1, int(std::lround(m_fullFont.pixelSize() * kSmallestShare)));
    for (int pixels = m_fullFont.pixelSize(); pixels >= smallest; --pixels) {
        font.setPixelSize(pixels);
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::AlignLeft | Qt::TextWordWrap, line);
        if (needed.height() <= box.height() && needed.width() <= box.width())
            break;
    }
    m_fittedFont = font;
    m_label->setFont(font);
    m_label->setText(line);
}

void StatusLine::setNoAnswer(const QString &text)
{
    if (m_noAnswer == text)
        return;
    m_noAnswer = text;
    show();
}

void StatusLine::setPrivilegeNote(const QString &text, bool warning, bool transmitting)
{
    if (m_privilegeNote == text && m_outside == warning && m_transmitting == (warning && transmitting))
        return;
    m_privilegeNote = text;
    m_outside = warning;
    m_transmitting = warning && transmitting;
    show();
}

void StatusLine::setNotice(const QString &text)
{
    if (m_notice == text)
        return;
    m_notice = text;
    show();
}

void StatusLine::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    show();
}

void StatusLine::setRefusal(const QString &text)
{
    if (m_refusal == text)
        return;
    m_refusal = text;
    // Said wherever the focus is: the operator who pressed Enter hears why
    // nothing changed, once.
    if (m_announcer && !text.isEmpty() && m_label->window()->isVisible())
        m_announcer->announce(text);
    show();
}

QString StatusLine::text() const
{
    if (!m_noAnswer.isEmpty())
        return m_noAnswer;
    if (!m_refusal.isEmpty())
        return m_refusal;
    if (m_outside || m_notice.isEmpty())
        return m_privilegeNote;
    return m_notice;
}

void StatusLine::show()
{
    const bool silent = isSilent();
    const bool warning = !silent && m_outside;
    const QString line = text();
    qCDebug(lcTick, "status line: %s", qPrintable(line));

    QPalette readout = m_readout->palette();
    readout.setColor(QPalette::Base, warning ? (m_transmitting ? kTransmittingBox : kWarningBox) : QColor(Qt::white));
    readout.setColor(QPalette::Text, silent ? kSilentDigits : QColor(Qt::black));
    readout.setColor(QPalette::Highlight, m_editing ? kEditingHighlight
                                                    : m_readout->style()->standardPalette().color(QPalette::Highlight));
    m_readout->setPalette(readout);
    describeForScreenReaders(m_readout, m_editing ? (line.isEmpty() ? editingWords() : editingWords() + u' ' + line)
                                                  : line);
    // The alarms' own texts: a refusal on the line is spoken as it comes.
    announce(silent ? Alarm::Silent : warning ? Alarm::Outside : Alarm::None,
             silent ? m_noAnswer : warning ? m_privilegeNote : line);

    QPalette mode = m_mode->palette();
    mode.setColor(QPalette::WindowText, silent ? kSilentDigits : QColor(Qt::black));
    m_mode->setPalette(mode);

    // The warning's red keeps a contrast of 6:1 on the backlight's field, but
    // only 2.1:1 on the frame's grey with the lights off, where black keeps 5.3:1.
    QPalette colours = m_label->palette();
    colours.setColor(QPalette::WindowText, warning && m_lightsOn() ? kWarningText : QColor(Qt::black));
    m_label->setPalette(colours);
    // Never cut: what is cut of a warning is what is allowed.
    fitText(line);
    m_label->setToolTip(line);
    m_label->setVisible(!line.isEmpty());
}

void StatusLine::announce(Alarm alarm, const QString &line)
{
    const Alarm before = std::exchange(m_announced, alarm);
    const QString said = std::exchange(m_announcedText, alarm == Alarm::None ? QString() : line);
    // The window's first words are Orca's own, as the window appears: the
    // readout and its description.
    if (!m_announcer || !m_label->window()->isVisible())
        return;
    if (alarm != Alarm::None && alarm == before && line == said)
        return;
    QString news;
    if (before == Alarm::Silent && alarm != Alarm::Silent)
        news = QObject::tr("The radio answers again.");
    if (alarm != Alarm::None) {
        news = news.isEmpty() ? line : news + u' ' + line;
    } else if (before == Alarm::Outside) {
        news = QObject::tr("No longer outside the privileges.");
        if (!line.isEmpty())
            news += u' ' + line;
    }
    if (!news.isEmpty())
        m_announcer->announce(news);
}

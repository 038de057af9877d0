#pragma once

#include <QFont>
#include <QString>

#include <functional>

class Announcer;
class QLabel;
class QLineEdit;
class QWidget;

// The window's one status line, and the readout's look with it. Silence wins
// over a privilege warning: a warning about an old reading means nothing. An
// empty text clears that part.
//   setNoAnswer: "No answer ..." while nothing is heard, or the port or
//     daemon being waited for; the readout's and the mode's digits turn grey.
//   setPrivilegeNote: "Outside ..." (warning true: the readout's box turns
//     the warning colour; red instead of amber while the radio says it is
//     transmitting there), or a plain note on the privileges shown.
//   setNotice: what the operator should know of the settings (a choice that
//     cannot be remembered, a remembered one set aside). Below the silence
//     and a warning, above a plain note: it waits its turn.
//   setRefusal: a typed frequency refused, for a few seconds; below the
//     silence, above the rest.
// The text shown is also the readout's description, for a screen reader.
// What a screen reader must hear as it happens is also spoken through the
// announcer: silence and a warning as they come (and a new text of either),
// and their going ("The radio answers again.", "No longer outside ..."),
// once each; nothing while the window is not yet shown.
class StatusLine
{
public:
    // The line goes in frame, in the free stretch right of the 30 m row.
    // lightsOn tells whether the dial's backlight is on: the line's colours
    // keep their contrast on the light's field and on the frame's grey.
    StatusLine(QWidget *frame, QLineEdit *readout, QLabel *mode, std::function<bool()> lightsOn);

    void setAnnouncer(Announcer *announcer) { m_announcer = announcer; }

    void setNoAnswer(const QString &text);
    void setPrivilegeNote(const QString &text, bool warning, bool transmitting = false);
    void setNotice(const QString &text);
    // While the operator types a frequency into the readout: its frame
    // changes colour and its description says so, before the line's text.
    void setEditing(bool editing);
    // A typed frequency refused ("Not tuned to ..."), empty when it is gone:
    // on the line below the silence only, and spoken as it comes.
    void setRefusal(const QString &text);

    QString text() const;
    bool isSilent() const { return !m_noAnswer.isEmpty(); }
    const QString &privilegeNote() const { return m_privilegeNote; }

    // Shows the line again: after a change of its texts, of the lights, or of
    // its size.
    void show();
    QLabel *label() const { return m_label; }

private:
    enum class Alarm { None, Silent, Outside };
    void announce(Alarm alarm, const QString &line);
    // Shows the whole line, on two lines and in smaller letters if it must.
    void fitText(const QString &line);

    Announcer *m_announcer = nullptr;
    Alarm m_announced = Alarm::None;
    QString m_announcedText;
    QLabel *m_label;
    QFont m_fullFont;    // the line's own font at the window's size
    QFont m_fittedFont;  // the font last set for a long text
    QLineEdit *m_readout;
    QLabel *m_mode;
    std::function<bool()> m_lightsOn;
    QString m_noAnswer;
    QString m_privilegeNote;
    bool m_outside = false;
    bool m_transmitting = false;  // and the radio is sending there now
    QString m_notice;
    bool m_editing = false;
    QString m_refusal;
};

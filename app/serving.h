#pragma once

#include "radiostatus.h"
#include "rigserver.h"
#include "statussource.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class QWidget;

// The window's part in sharing the radio: the server, the dial-menu items
// "Serve the radio to other programs" and "Let other programs tune the
// radio", the line that says where it serves and how many programs read, and
// the readout, which takes a typed frequency when tuning is allowed and is
// read-only otherwise.
//
// The window hands the source tuningsForPoll() with each tick's poll, so that
// a tuning (the operator's typed one, or a client's) reaches the radio between
// two polls; their codes come back with the poll (tuningsCarriedOut()), and
// radioRead() follows with what the tick shows.
class Serving final : public QObject
{
    Q_OBJECT

public:
    // The line goes in frame, right of the 160 m row, clear of every element of the dial.
    Serving(QWidget *frame, QLineEdit *readout, QMenu *dialMenu, QObject *parent);

    // Serves on the address; false when it cannot be had: the line and
    // standard error then say why (the window goes on without serving).
    bool serve(const ServeAddress &address);
    void stopServing();
    bool isServing() const { return m_server.isListening(); }
    void allowTuning(bool allowed);
    bool tuningAllowed() const { return m_server.tuningAllowed(); }
    RigServer &server() { return m_server; }
    // The address the menu item serves on (the last one given).
    void setMenuAddress(const ServeAddress &address) { m_menuAddress = address; }

    // A tuning the window asks for (a spot clicked on the dial), carried
    // out with the next poll as a typed frequency is; false, and nothing
    // sent, when tuning is not allowed.
    bool tuneTo(const TuneRequest &request);

    // What the next poll carries out before it reads the radio: the
    // operator's typed frequency, or else one client's tuning; at most one.
    std::vector<TuneRequest> tuningsForPoll();
    // The codes of what tuningsForPoll() handed out, in its order.
    void tuningsCarriedOut(const std::vector<int> &codes);
    // The radio as the window shows it after a tick: its status while heard.
    void radioRead(const std::optional<RadioStatus> &heard);

    QString lineText() const;
    // The serving line, which the window keeps in proportion with the dial;
    // showLine() sets its text again for a new size.
    QLabel *line() const { return m_line; }
    void showLine();

protected:
    // Escape in the readout gives up a typed entry.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The operator chose from the dial's menu.
    void servingChosen(bool serving, const QString &address);
    void tuningChosen(bool allowed);
    // The operator began typing a frequency into the readout (true), or the
    // entry ended: Enter, Escape, left idle, or tuning withdrawn (false).
    void editingChanged(bool editing);
    // A typed frequency was refused, with why; empty once that is old news.
    void typedRefused(const QString &text);

private:
    void typedFrequency();
    void setEditing(bool editing);
    // A typed frequency refused: on the serving line and to the window.
    void refuse(const QString &text);
    void say(const QString &text);
    // Puts the radio's reading back in the readout, over an entry given up.
    void restoreReadout();

    RigServer m_server;
    ServeAddress m_menuAddress{QHostAddress(QHostAddress::LocalHost), kDefaultServePort};
    QLineEdit *m_readout;
    QLabel *m_line = nullptr;
    bool m_editing = false;
    bool m_refused = false;         // the line says a typed frequency was refused
    bool m_selectOnRelease = false; // a click brought the focus: select the whole reading
    QAction *m_serveAction = nullptr;
    QAction *m_tuneAction = nullptr;
    QTimer *m_sayFor = nullptr;
    QTimer *m_entryIdle = nullptr;
    QString m_problem;  // why serving failed
    QString m_said;     // a passing message about a typed entry
    std::optional<TuneRequest> m_typed;
    // What the poll now out carries out: the typed frequency, or a client's tuning.
    std::optional<TuneRequest> m_typedHandedOut;
    bool m_clientTuningHandedOut = false;
    bool m_heard = false;
    QString m_reading;  // the readout's text for the last reading heard
};

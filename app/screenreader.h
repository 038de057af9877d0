#pragma once

#include <QString>
#include <QWidget>

// Sets a widget's accessible description. Qt's setter tells the screen
// reader itself, once, and only when the text changed; but Qt 6.4 sends the
// object, not the text, with that event, so Orca speaks nothing of it: news
// that must be heard goes through an Announcer as well.
void describeForScreenReaders(QWidget *widget, const QString &description);

// The roles a screen reader needs to follow the window. Orca takes the
// nearest ancestor with the role of a window ("frame") for the window a
// widget lives in, and says nothing of focus in a window that is not
// active. The main window, a plain QWidget, is offered as a window, and the
// dial, a QFrame that Qt offers as a "frame", as a panel inside it; the
// Announcer as a notification. Installed once; later calls do nothing.
void installScreenReaderRoles();

// Words a screen reader speaks as they happen, wherever the focus is: a
// notification, never seen, that shows itself again with each message
// (Orca speaks a notification when it appears). One message is spoken once.
class Announcer final : public QWidget
{
    Q_OBJECT

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &text);
    // The last message, and how many have been given: for tests.
    QString lastMessage() const { return m_last; }
    int count() const { return m_count; }

private:
    QString m_last;
    int m_count = 0;
};

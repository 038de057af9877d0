#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Another program that has a serial device open, as the system shows it.
struct PortHolder
{
    qint64 pid = 0;
    QString program;        // its name, as the system lists it ("rigctld")
    QStringList arguments;  // its command line, the program first
};

// The other processes that have the device open, read on Linux from the
// open files under /proc: nothing on other systems, and nothing of the
// processes of other users, whose open files only root may read.
//
// Many programs (rigctld and the other Hamlib programs, terminal programs)
// take neither a lock file nor the device for themselves alone, so opening
// the device would succeed and two programs would talk on one line; this is
// how the program finds them first.
//
// The far end of a pseudo-terminal, the process holding its master side (a
// simulated radio, which may keep the slave open as well), is the radio, not
// another user of the port: it is left out. This process is left out too.
QList<PortHolder> otherHoldersOf(const QString &device);

// The TCP port a rigctld command line listens on: its -t or --port, else 4532.
int rigctldPortOf(const QStringList &arguments);

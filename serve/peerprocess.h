#pragma once

#include <QHostAddress>
#include <QString>

// The name of the program on this machine that holds the client end of a
// loopback connection to the server: the client's address and port, and the
// server's (as the server's socket sees them). Read on Linux from
// /proc/net/tcp and tcp6 (the connection's socket inode) and the open files
// under /proc (which process holds that socket); a few well-known programs
// get the name their users know ("wsjtx" is WSJT-X). Empty when the system
// does not tell: another machine, another user's process, another system.
QString programAt(const QHostAddress &client, quint16 clientPort, const QHostAddress &server,
                  quint16 serverPort);

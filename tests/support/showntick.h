#pragma once

#include "form1.h"

#include <QSignalSpy>

// One tick as the window's timer runs it, and the wait for what it shows: the
// poll runs on the source's own thread and its result comes back through the
// window's event loop. True when a poll was asked for and its result shown.
inline bool tickAndShow(Form1 &form, int withinMs = 10000)
{
    QSignalSpy shown(&form, &Form1::tickShown);
    if (!form.tick())
        return false;
    return shown.wait(withinMs) || !shown.isEmpty();
}

// One attempt to open a lost port or daemon again, as the window's reconnect
// timer makes it, and the wait for its outcome. True when an attempt was made.
inline bool reconnectAndWait(Form1 &form, int withinMs = 10000)
{
    QSignalSpy tried(&form, &Form1::reconnectTried);
    if (!form.tryReconnect())
        return false;
    return tried.wait(withinMs) || !tried.isEmpty();
}

#pragma once

#include "radiostatus.h"
#include "sourcefaults.h"
#include "tunerequest.h"

#include <QString>

#include <functional>
#include <optional>

class QThread;

// Where the tick gets the radio's status from: the FT-1000D's own poll over a
// serial port, or the same questions asked of Hamlib's rigctld. The dial sees
// only the RadioStatus; another kind of source is one more class behind this.
//
// poll() is called once per tick, on the source's own thread (SourceThread),
// never on the window's, and returns within the bound of the serial poll (kQueryBound query slots, 100 ms) plus the time to
// hand over what arrived. It returns nothing when no answer came in that time
// or the radio behind the source did not answer; the tick then ends and the
// display stays as it was. It never changes the radio.
//
// open() throws SourceError when the source cannot be used; the operator is
// there to fix it. poll() throws a lost SourceError (isLost()) when the place
// went away; the caller then closes the source and calls reopen() about once
// a second until it is back. poll() throws any other SourceError only for what
// waiting cannot mend (something that does not talk as rigctld does).
class StatusSource : public FailureReporter
{
public:
    virtual ~StatusSource() = default;

    virtual void open() = 0;
    // One quick attempt to open the same place again after it was lost: true
    // when it is open again. Never throws, and returns within about the bound
    // of one poll, so that waiting keeps the window responsive.
    virtual bool reopen() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::optional<RadioStatus> poll() = 0;
    // Carries out what another program asked, between two polls, so that no
    // poll's answer is mixed with it: returns hamlib::kOk once the radio has
    // been told, or the error code for rigctld's "RPRT" (kInvalid for a
    // frequency or mode the radio does not have, kTimedOut or kIoError when
    // it cannot be told now). Bounded like a poll; never keys the transmitter.
    virtual int tune(const TuneRequest &) { return hamlib::kNotAvailable; }
    // The place as the operator named it, for the window and the log:
    // "/dev/ttyUSB0", "rigctld at localhost:4532".
    virtual QString place() const = 0;
    // Moves the Qt objects the source works with (a serial port, a socket) to
    // the thread that will call it from now on. Called from the thread they
    // are on, while nothing else uses the source.
    virtual void runOn(QThread *) {}
};

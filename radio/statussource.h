#pragma once

#include "radiostatus.h"
#include "sourcefaults.h"

#include <QString>

#include <functional>
#include <optional>

// Where the tick gets the radio's status from: the FT-1000D's own poll over a
// serial port, or the same questions asked of Hamlib's rigctld. The dial sees
// only the RadioStatus; another kind of source is one more class behind this.
//
// poll() is called once per tick, on the window thread, and returns within the
// bound of the serial poll (kQueryBound query slots, 100 ms) plus the time to
// hand over what arrived. It returns nothing when no answer came in that time
// or the radio behind the source did not answer; the tick then ends and the
// display stays as it was. It never changes the radio.
// open() and poll() throw SourceError when the source fails.
class StatusSource : public FailureReporter
{
public:
    virtual ~StatusSource() = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual std::optional<RadioStatus> poll() = 0;
};

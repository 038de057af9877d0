#pragma once

#include <QString>

#include <optional>

// What the operator typed in the port dialog, read the way the program always
// has: blanks are skipped, the number at the start of the text is read up to
// the first character that cannot continue it (4x gives 4, 2.5 gives 2.5),
// text without a number gives 0, and the value is rounded to a 16-bit integer,
// halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
//
// Most radios on Linux hang off USB adapters, so text that starts with no
// number but names a device (/dev/ttyUSB0, ttyUSB0) is that device. COMn is
// port n everywhere: COM3 opens COM3 on Windows and /dev/ttyS2 on Linux.
struct PortEntry
{
    enum class Kind {
        Number,    // a port number; only 1 and up name a port
        Device,    // a device name
        Overflow,  // a number outside the 16-bit range
    };
    Kind kind = Kind::Number;
    int number = 1;
    QString device;
    QString text;  // what was typed, for messages
    // Number 0 because the text holds no number at all (nor names a device),
    // not because 0 was typed: a message must not call it "port 0".
    bool noNumber = false;
};

// The number at the start of text, with blanks skipped: nothing when there is none.
std::optional<double> leadingNumber(const QString &text);

PortEntry readPortEntry(const QString &text);

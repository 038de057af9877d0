#pragma once

#include "ft1000d.h"
#include "seriallink.h"
#include "statussource.h"

// The FT-1000D's own status poll over a serial port (pollStatus), as a source
// of the radio's status. The link belongs to the caller and must outlive this.
//
// poll() gives only readings the radio can have sent: a record whose
// frequency the radio cannot tune ends the tick as if no answer came.
class SerialPollSource final : public StatusSource
{
public:
    SerialPollSource(SerialLink &link, QString device);

    void open() override;
    bool reopen() override;
    void close() override;
    bool isOpen() const override;
    std::optional<RadioStatus> poll() override;
    // The FT-1000D's own commands (ft1000d.h), each followed by the
    // pause the radio needs before the next; the poll then asks afresh.
    int tune(const TuneRequest &request) override;
    QString place() const override { return m_device; }
    void runOn(QThread *thread) override { m_link.runOn(thread); }

private:
    // A new connection: nothing asked on it yet, nothing taken from it.
    void startAfresh();

    SerialLink &m_link;
    QString m_device;
};

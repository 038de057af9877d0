#pragma once

#include "seriallink.h"
#include "statussource.h"

// The FT-1000D's own status poll over a serial port (pollStatus), as a source
// of the radio's status. The link belongs to the caller and must outlive this.
class SerialPollSource final : public StatusSource
{
public:
    SerialPollSource(SerialLink &link, QString device);

    void open() override;
    void close() override;
    bool isOpen() const override;
    std::optional<RadioStatus> poll() override;

private:
    SerialLink &m_link;
    QString m_device;
};

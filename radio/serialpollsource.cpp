#include "serialpollsource.h"

#include "pollstatus.h"

SerialPollSource::SerialPollSource(SerialLink &link, QString device)
    : m_link(link), m_device(std::move(device))
{
    m_link.setFailureHandler([this](const QString &message) { reportFailure(message); });
}

void SerialPollSource::open()
{
    m_link.open(m_device);
}

void SerialPollSource::close()
{
    if (m_link.isOpen())
        m_link.close();
}

bool SerialPollSource::isOpen() const
{
    return m_link.isOpen();
}

std::optional<RadioStatus> SerialPollSource::poll()
{
    return pollStatus(m_link);
}

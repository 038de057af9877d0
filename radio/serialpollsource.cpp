#include "serialpollsource.h"

#include "pollstatus.h"

SerialPollSource::SerialPollSource(SerialLink &link, QString device)
    : m_link(link), m_device(std::move(device))
{
    m_link.setFailureHandler([this](const SourceError &error) { reportFailure(error); });
}

void SerialPollSource::open()
{
    m_link.open(m_device);
    startAfresh();
}

bool SerialPollSource::reopen()
{
    try {
        m_link.open(m_device);
    } catch (const SourceError &) {
        // Not back yet, or back but not ours yet (its permissions still being
        // set, another program holding it): the next attempt may succeed.
        return false;
    }
    startAfresh();
    return true;
}

void SerialPollSource::startAfresh()
{
    m_link.poll = {};
    // Where the radio transmits: its status flags and, with split on, its VFO data.
    m_link.poll.readsTransmitter = true;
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
    // The poll reads only records the radio can send (isRecordTheRadioCanSend):
    // a frequency it cannot tune is one of the checks.
    return pollStatus(m_link);
}

int SerialPollSource::tune(const TuneRequest &request)
{
    std::optional<QByteArray> frequency;
    std::optional<QByteArray> mode;
    if (request.frequencyHz && !(frequency = frequencyCommand(*request.frequencyHz)))
        return hamlib::kInvalid;
    if (!request.mode.isEmpty() && !(mode = modeCommand(request.mode)))
        return hamlib::kInvalid;
    if (!m_link.isOpen())
        return hamlib::kIoError;
    // Nothing comes back for these, so the poll's reckoning of what it is
    // owed stays as it was; the next poll reads the radio as tuned.
    for (const std::optional<QByteArray> &command : {frequency, mode}) {
        if (!command)
            continue;
        m_link.write(*command);
        m_link.sleepUntil(m_link.now() + kPostWriteDelay);
    }
    return hamlib::kOk;
}

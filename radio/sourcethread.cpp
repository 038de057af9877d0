#include "sourcethread.h"

#include <QThread>

SourceThread::SourceThread(StatusSource &source, QObject *parent)
    : QObject(parent), m_source(source), m_thread(new QThread(this)), m_worker(new QObject)
{
    m_thread->setObjectName(QStringLiteral("radio"));
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    // Everything the source does from now on, it does on its thread, and so
    // do the port's or socket's own notifications between two polls.
    m_source.runOn(m_thread);
    m_source.setFailureHandler([this](const SourceError &error) {
        QMetaObject::invokeMethod(this, [this, error] {
            if (!m_stopped)
                emit failed(error);
        }, Qt::QueuedConnection);
    });
    m_thread->start();
}

SourceThread::~SourceThread()
{
    stop();
}

template <typename Work>
void SourceThread::onSourceThread(Work &&work)
{
    QMetaObject::invokeMethod(m_worker, std::forward<Work>(work), Qt::QueuedConnection);
}

template <typename Work>
void SourceThread::onSourceThreadAndWait(Work &&work)
{
    QMetaObject::invokeMethod(m_worker, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

void SourceThread::open()
{
    std::optional<SourceError> error;
    onSourceThreadAndWait([this, &error] {
        try {
            m_source.open();
        } catch (const SourceError &e) {
            error = e;
        }
    });
    if (error)
        throw *error;
}

bool SourceThread::poll(std::vector<TuneRequest> tunings)
{
    if (m_polling || m_stopped)
        return false;
    m_polling = true;
    onSourceThread([this, tunings = std::move(tunings)] {
        PollResult result;
        try {
            for (const TuneRequest &request : tunings)
                result.tuneCodes.push_back(m_source.tune(request));
            result.status = m_source.poll();
        } catch (const SourceError &e) {
            result.failure = e;
        }
        // A tuning that a failure cut short could not be carried out.
        result.tuneCodes.resize(tunings.size(), hamlib::kIoError);
        QMetaObject::invokeMethod(this, [this, result] {
            m_polling = false;
            if (!m_stopped)
                emit polled(result);
        }, Qt::QueuedConnection);
    });
    return true;
}

void SourceThread::close()
{
    if (m_stopped)
        return;
    onSourceThread([this] {
        if (m_source.isOpen())
            m_source.close();
    });
}

void SourceThread::reopen()
{
    if (m_reopening || m_stopped)
        return;
    m_reopening = true;
    onSourceThread([this] {
        const bool open = m_source.isOpen() || m_source.reopen();
        QMetaObject::invokeMethod(this, [this, open] {
            m_reopening = false;
            if (!m_stopped)
                emit reopened(open);
        }, Qt::QueuedConnection);
    });
}

void SourceThread::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    QThread *const owner = thread();
    onSourceThreadAndWait([this, owner] {
        if (m_source.isOpen())
            m_source.close();
        m_source.runOn(owner);
    });
    m_source.setFailureHandler({});
    m_thread->quit();
    m_thread->wait();
    m_polling = false;
    m_reopening = false;
}

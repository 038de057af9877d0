// Sharing the radio: on the same simulated FT-1000D in one run,
//  - change-to-client latency (median, p95): the radio moves, a client that
//    reads "f" back to back sees it; through Tunemark's server, and through
//    Hamlib's rigctld -m 1003 alone on the radio's port;
//  - Tunemark's fresh reads a second, and its change-to-screen time, with 0
//    and with 8 clients each reading f and m ten times a second;
//  - a served "f", answered from memory, asked by a client of its own
//    thread and awaited: through Tunemark's server while it follows the
//    radio (8 clients beside), and through rigctld -m 1 (Hamlib's dummy
//    radio, answered from memory too), asked in turn;
//  - the window thread's work per tick: the tick itself (it only asks the
//    radio's thread for a poll), and the window thread's CPU from the tick
//    to the shown status (what the window does with the answer, and whatever
//    clients it served meanwhile); and the window thread's CPU in all, with
//    no client, 8 clients and one client that floods garbage, never reads
//    its answers, is dropped and comes back.
// Prints figures only.
//   bench_serve [SECONDS PER PHASE, default 6]
#include "form1.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "rigserver.h"
#include "serving.h"
#include "simradio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

constexpr int kClients = 8;
constexpr int kLatencySamples = 30;
constexpr int kRoundTrips = 300;

double cpuSeconds()
{
    rusage usage{};
    // The window thread alone: the flooding client runs in a thread of this process.
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

unsigned long long simAnswers(SimRadio &sim)
{
    static const QRegularExpression answers(QStringLiteral(" answers=(\\d+)"));
    return answers.match(sim.ask(QStringLiteral("status"))).captured(1).toULongLong();
}

// A program reading the radio through the server ten times a second, as a
// logger or a band map does: "f" and "m", each answer awaited.
class PacedReader : public QObject
{
public:
    explicit PacedReader(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(5000);
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_socket.readAll(); });
        connect(&m_timer, &QTimer::timeout, this, [this] { m_socket.write("f\nm\n"); });
        m_timer.start(100);
    }

private:
    QTcpSocket m_socket;
    QTimer m_timer;
};

// A client that reads "f" back to back on the window's event loop and notes
// when it first sees the frequency it waits for.
class Watcher : public QObject
{
public:
    explicit Watcher(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        m_socket.waitForConnected(5000);
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            while (m_socket.canReadLine()) {
                const QByteArray line = m_socket.readLine().trimmed();
                if (!m_waitFor.isEmpty() && line == m_waitFor) {
                    m_seenMs = double(m_clock.nsecsElapsed()) / 1e6;
                    m_waitFor.clear();
                }
                m_socket.write("f\n");
            }
        });
        m_socket.write("f\n");
    }
    void expect(const QByteArray &hz)
    {
        m_seenMs = -1;
        m_waitFor = hz;
        m_clock.start();
    }
    double seenMs() const { return m_seenMs; }

private:
    QTcpSocket m_socket;
    QByteArray m_waitFor;
    QElapsedTimer m_clock;
    double m_seenMs = -1;
};

// The misbehaving client, in a thread of its own: garbage as fast as the
// server takes it, its answers never read; connects again when dropped.
class Flooder : public QThread
{
public:
    explicit Flooder(quint16 port) : m_port(port) {}
    std::atomic<bool> stop{false};
    std::atomic<int> drops{0};

protected:
    void run() override
    {
        const QByteArray garbage = QByteArray("xyz \\bogus F abc\n").repeated(256);
        while (!stop) {
            QTcpSocket socket;
            socket.setReadBufferSize(1);
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (!socket.waitForConnected(1000))
                continue;
            while (!stop && socket.state() == QAbstractSocket::ConnectedState) {
                socket.write(garbage);
                socket.waitForBytesWritten(50);
            }
            if (!stop)
                ++drops;
        }
    }

private:
    quint16 m_port;
};

// A client on a thread of its own that asks "f" and waits for the answer,
// in turn of two servers, every 20 ms: the round trip each time.
class RoundTrips : public QThread
{
public:
    RoundTrips(quint16 first, quint16 second, int samples) : m_ports{first, second}, m_samples(samples) {}
    std::vector<double> ms[2];

protected:
    void run() override
    {
        QTcpSocket sockets[2];
        for (int i = 0; i < 2; ++i) {
            sockets[i].connectToHost(QHostAddress::LocalHost, m_ports[i]);
            if (!sockets[i].waitForConnected(5000))
                return;
        }
        for (int n = 0; n < m_samples; ++n) {
            for (int i = 0; i < 2; ++i) {
                QElapsedTimer clock;
                clock.start();
                sockets[i].write("f\n");
                sockets[i].waitForBytesWritten(1000);
                while (!sockets[i].canReadLine() && sockets[i].waitForReadyRead(2000)) {
                }
                if (!sockets[i].canReadLine())
                    return;
                sockets[i].readAll();
                ms[i].push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            QThread::msleep(20);
        }
    }

private:
    quint16 m_ports[2];
    int m_samples;
};

// The CPU time of the calling thread, in ms.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct TickTimes
{
    std::vector<double> ms;      // the tick call itself
    std::vector<double> cpuMs;   // the window thread's CPU from the tick to its shown status
};

// The window's ticks, timed: the bench makes them itself, every 100 ms, as
// the window's timer does.
class TimedTicks : public QObject
{
public:
    TimedTicks(Form1 &form, TickTimes &times) : m_form(form), m_times(times)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QElapsedTimer clock;
            clock.start();
            const double cpu = threadCpuMs();
            if (m_form.tick())
                m_cpuAtTick = cpu;
            m_times.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        });
        connect(&m_form, &Form1::tickShown, this, [this] {
            if (m_cpuAtTick >= 0)
                m_times.cpuMs.push_back(threadCpuMs() - m_cpuAtTick);
            m_cpuAtTick = -1;
        });
        m_timer.start(int(Form1::kTickInterval.count()));
    }

private:
    Form1 &m_form;
    TickTimes &m_times;
    QTimer m_timer;
    double m_cpuAtTick = -1;
};

double changeToScreenMs(SimRadio &sim, QLineEdit *readout, double mhz)
{
    const QString expected = QString::number(mhz, 'f', 5);
    sim.command(QStringLiteral("freq %1").arg(mhz, 0, 'f', 5));
    QElapsedTimer clock;
    clock.start();
    while (readout->text() != expected && clock.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

void printLatency(const char *what, const std::vector<double> &ms)
{
    std::printf("%-52s %8.1f %8.1f\n", what, quantile(ms, 0.5), quantile(ms, 0.95));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(2, atoi(argv[1])) : 6;

    SimRadio sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_serve: %s\n", qPrintable(sim.problem()));
        return 1;
    }
    std::vector<double> throughTunemark;
    std::vector<double> throughRigctld;
    std::vector<double> screenWith0;
    std::vector<double> screenWith8;
    double readsWith0 = 0, readsWith8 = 0;
    TickTimes ticks0, ticks8, ticksFlood;
    std::vector<double> servedF, dummyF;
    double cpu0 = 0, cpu8 = 0, cpuFlood = 0;
    int drops = 0;
    {
        Form1 form(std::make_unique<QtSerialLink>());
        form.setErrorPresenter([](const QString &message) {
            std::fprintf(stderr, "bench_serve: %s\n", qPrintable(message));
        });
        if (!form.start(sim.path()))
            return 1;
        // The bench makes the ticks itself, timed; the window's own timer stays
        // on (a tick runs only while it is) but never fires.
        form.findChild<QTimer *>(QStringLiteral("Timer1"))->start(24 * 3600 * 1000);
        auto *readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
        Serving &serving = form.serving();
        if (!serving.serve({QHostAddress(QHostAddress::LocalHost), 0}))
            return 1;
        const quint16 port = serving.server().address().port;

        const auto phase = [&](TickTimes &times, double *reads, double *cpu) {
            times = {};
            TimedTicks ticking(form, times);
            waitMs(500);
            times = {};
            const auto before = simAnswers(sim);
            const double cpuBefore = cpuSeconds();
            QElapsedTimer clock;
            clock.start();
            waitMs(seconds * 1000);
            const double elapsed = double(clock.elapsed()) / 1000;
            if (reads)
                *reads = double(simAnswers(sim) - before) / elapsed;
            *cpu = 100 * (cpuSeconds() - cpuBefore) / elapsed;
        };

        // No client.
        phase(ticks0, &readsWith0, &cpu0);
        // The bench spins the event loop while it waits for the screen: its
        // own work, not the window's, so these ticks are not counted.
        TickTimes uncounted;
        {
            TimedTicks ticking(form, uncounted);
            for (int i = 0; i < kLatencySamples / 2; ++i)
                screenWith0.push_back(changeToScreenMs(sim, readout, i % 2 ? 7.07400 : 14.07400));
        }

        // Eight programs reading ten times a second.
        std::vector<std::unique_ptr<PacedReader>> readers;
        for (int i = 0; i < kClients; ++i)
            readers.push_back(std::make_unique<PacedReader>(port));
        phase(ticks8, &readsWith8, &cpu8);
        {
            TimedTicks ticking(form, uncounted);
            for (int i = 0; i < kLatencySamples / 2; ++i)
                screenWith8.push_back(changeToScreenMs(sim, readout, i % 2 ? 7.07400 : 14.07400));
            // Change to client through Tunemark, with the eight beside.
            Watcher watcher(port);
            for (int i = 0; i < kLatencySamples; ++i) {
                const double mhz = i % 2 ? 7.0255 : 21.0745;
                watcher.expect(QByteArray::number(qint64(mhz * 1e6 + 0.5)));
                sim.command(QStringLiteral("freq %1").arg(mhz, 0, 'f', 5));
                QElapsedTimer clock;
                clock.start();
                while (watcher.seenMs() < 0 && clock.elapsed() < 5000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                throughTunemark.push_back(watcher.seenMs());
            }
        }
        // A served "f" from memory, and rigctld's dummy radio from memory,
        // asked in turn, while the window follows the radio with the eight beside.
        {
            Rigctld dummy(QStringLiteral("1"));
            if (!dummy.ok()) {
                std::fprintf(stderr, "bench_serve: %s\n", qPrintable(dummy.problem()));
                return 1;
            }
            TimedTicks ticking(form, uncounted);
            RoundTrips trips(port, dummy.port(), kRoundTrips);
            trips.start();
            while (!trips.isFinished())
                waitMs(50);
            servedF = trips.ms[0];
            dummyF = trips.ms[1];
        }
        readers.clear();

        // One client that floods and never reads.
        Flooder flooder(port);
        flooder.start();
        phase(ticksFlood, nullptr, &cpuFlood);
        flooder.stop = true;
        flooder.wait();
        drops = flooder.drops;
    }

    // The same radio through rigctld -m 1003 alone, a client reading back to back.
    {
        Rigctld daemon(QStringLiteral("1003"), {QStringLiteral("-r"), sim.path(), QStringLiteral("-s"), QStringLiteral("4800")});
        if (!daemon.ok()) {
            std::fprintf(stderr, "bench_serve: %s\n", qPrintable(daemon.problem()));
            return 1;
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, daemon.port());
        socket.waitForConnected(5000);
        for (int i = 0; i < kLatencySamples; ++i) {
            const double mhz = i % 2 ? 7.0255 : 21.0745;
            const QByteArray expected = QByteArray::number(qint64(mhz * 1e6 + 0.5));
            sim.command(QStringLiteral("freq %1").arg(mhz, 0, 'f', 5));
            QElapsedTimer clock;
            clock.start();
            double seen = -1;
            while (seen < 0 && clock.elapsed() < 10000) {
                socket.write("f\n");
                if (!socket.waitForReadyRead(5000))
                    break;
                while (!socket.canReadLine() && socket.waitForReadyRead(5000)) {
                }
                if (socket.readLine().trimmed() == expected)
                    seen = double(clock.nsecsElapsed()) / 1e6;
            }
            throughRigctld.push_back(seen);
        }
    }

    std::printf("bench_serve: %d s a phase, simulated FT-1000D at 4800 bit/s\n\n", seconds);
    std::printf("%-52s %8s %8s\n", "change to client (ms)", "median", "p95");
    printLatency("through Tunemark's server (8 other clients beside)", throughTunemark);
    printLatency("through rigctld -m 1003 alone", throughRigctld);
    std::printf("\n%-52s %8s %8s\n", "a served f, asked and answered (ms)", "median", "p95");
    printLatency("Tunemark, following the radio, 8 clients beside", servedF);
    printLatency("rigctld -m 1 (dummy radio), asked in turn", dummyF);
    std::printf("\n%-52s %8s %8s\n", "change to screen (ms)", "median", "p95");
    printLatency("no client", screenWith0);
    printLatency("8 clients reading f and m 10 times a second", screenWith8);
    std::printf("\n%-52s %8s\n", "Tunemark's fresh reads of the radio", "per s");
    std::printf("%-52s %8.2f\n", "no client", readsWith0);
    std::printf("%-52s %8.2f\n", "8 clients", readsWith8);
    std::printf("\n%-40s %8s %8s %8s %10s %10s %8s\n", "the window thread, per tick (ms)", "tick",
                "tick p95", "tick max", "work med", "work p95", "CPU %");
    const auto tickRow = [](const char *what, const TickTimes &t, double cpu) {
        std::printf("%-40s %8.3f %8.3f %8.3f %10.3f %10.3f %8.1f\n", what, quantile(t.ms, 0.5),
                    quantile(t.ms, 0.95), quantile(t.ms, 1.0), quantile(t.cpuMs, 0.5),
                    quantile(t.cpuMs, 0.95), cpu);
    };
    tickRow("no client", ticks0, cpu0);
    tickRow("8 clients", ticks8, cpu8);
    tickRow("1 client flooding garbage, never reading", ticksFlood, cpuFlood);
    std::printf("(the flooding client was dropped %d times)\n", drops);
    return 0;
}

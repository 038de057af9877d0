// Following the radio through Hamlib's rigctld: fresh frequency-and-mode reads
// per second from rigctld's dummy radio over loopback at the tick's pace (one
// every 100 ms), the time of one read (median, p95) and the CPU it costs,
// for Tunemark and, in the same run against the same daemon, for Hamlib's own
// rigctl client doing the same reads. Then the FT-1000D's driver (rigctld -m
// 1003) on ft1000d-sim at the radio's own line rate, split off and split on:
// readings per second, the time of a poll, how many readings told where the
// radio transmits, and how busy the line was. Prints figures only.
//   bench_rigctld [SECONDS PER CLIENT, default 10]
#include "bandrows.h"
#include "form1.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "rigctldsource.h"
#include "simradio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
constexpr auto kTick = Form1::kTickInterval;
// rigctl run with "-" echoes each command before its answer: "\nf 145000000\n"
// and "\nm FM\n15000\n", five line ends for one frequency-and-mode read.
constexpr int kRigctlLineEndsPerRead = 5;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a child has used so far, from /proc.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // Fields after the command's closing parenthesis: utime and stime are 14 and 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

struct Figures
{
    explicit Figures(const char *name) : client(name) {}
    const char *client;
    int reads = 0;
    double seconds = 0;
    std::vector<double> readMs;
    double cpuSeconds = 0;
    std::vector<double> pollMs;  // every call, with a reading or without
};

double quantile(std::vector<double> values, double q)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

void print(const Figures &f)
{
    const double median = quantile(f.readMs, 0.5);
    const double p95 = quantile(f.readMs, 0.95);
    std::printf("%-44s %8.2f %11s %11s %9.2f\n", f.client, f.reads / f.seconds,
                median < 0 ? "-" : qPrintable(QString::number(median, 'f', 3)),
                p95 < 0 ? "-" : qPrintable(QString::number(p95, 'f', 3)),
                100.0 * f.cpuSeconds / f.seconds);
}

// Runs `read` once per tick for `span`; it returns whether it got a fresh answer.
template<typename Read>
Figures atTickPace(const char *client, std::chrono::seconds span, Read read)
{
    Figures figures(client);
    QTimer timer;
    timer.setInterval(kTick);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        const bool fresh = read();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        figures.pollMs.push_back(ms);
        if (fresh) {
            figures.readMs.push_back(ms);
            ++figures.reads;
        }
    });
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    timer.start();
    loop.exec();
    timer.stop();
    figures.seconds = double(wall.nsecsElapsed()) / 1e9;
    return figures;
}

int answeredTicks = 0;
QtMessageHandler defaultHandler = nullptr;

void countAnswers(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && qstrcmp(context.category, "tunemark.tick") == 0) {
        if (message.startsWith(QLatin1String("answer")))
            ++answeredTicks;
        return;
    }
    defaultHandler(type, context, message);
}

// The main window following the radio at ADDRESS for SPAN, after WARMUP:
// its readings (ticks that were answered), the time and this process's CPU.
// Nothing when it would not start.
std::optional<Figures> followInWindow(const char *client, const QString &address, std::chrono::seconds span,
                                      std::chrono::seconds warmUp)
{
    defaultHandler = qInstallMessageHandler(countAnswers);
    QLoggingCategory::setFilterRules(QStringLiteral("tunemark.tick.debug=true"));
    const auto restore = qScopeGuard([] {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(defaultHandler);
    });
    Form1 form(std::make_unique<QtSerialLink>());
    if (!form.start(address))
        return std::nullopt;
    form.show();
    QEventLoop warming;
    QTimer::singleShot(warmUp, &warming, &QEventLoop::quit);
    warming.exec();
    answeredTicks = 0;
    const double before = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    Figures f(client);
    f.seconds = double(wall.nsecsElapsed()) / 1e9;
    f.reads = answeredTicks;
    f.cpuSeconds = cpuSeconds(RUSAGE_SELF) - before;
    form.close();
    return f;
}

// The simulated radio's counters ("ok status ... requests=40 ..."), by name.
qint64 simCounter(const QString &status, const QString &name)
{
    const QRegularExpression field(QStringLiteral("\\b%1=(\\d+)").arg(name));
    const auto match = field.match(status);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// rigctld -m 1003 on ft1000d-sim: each question is CAT traffic at 4800 bit/s.
int ft1000dDriver(std::chrono::seconds span)
{
    SimRadio radio;
    if (!radio.ok()) {
        std::fprintf(stderr, "bench_rigctld: %s\n", qPrintable(radio.problem()));
        return 1;
    }
    Rigctld daemon(QStringLiteral("1003"),
                   {QStringLiteral("-r"), radio.path(), QStringLiteral("-s"), QStringLiteral("4800")});
    if (!daemon.ok()) {
        std::fprintf(stderr, "bench_rigctld: %s\n", qPrintable(daemon.problem()));
        return 1;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
    // One byte every 11 bit times at 4800 bit/s, as the simulator paces them.
    constexpr double kByteMs = 11.0 * 1000.0 / 4800.0;
    std::printf("\nrigctld -m 1003 (FT-1000D) on ft1000d-sim at 4800 bit/s, %lld s each; VFO B "
                "14.160 MHz USB\n\n",
                qlonglong(span.count()));
    std::printf("%-30s %10s %10s %10s %10s %8s %8s %8s\n", "Tunemark RigctldSource::poll", "readings/s",
                "median ms", "p95 ms", "poll p95", "TX told", "CAT /s", "line %");
    radio.command(QStringLiteral("vfob 14.160 usb"));
    for (const bool split : {false, true}) {
        radio.command(split ? QStringLiteral("split on") : QStringLiteral("split off"));
        RigctldSource source(*readRigctldAddress(address), &bandCodeForFrequency);
        source.open();
        // What the first seconds of a connection ask (RIT, XIT, split) is
        // not what it asks while it runs: measured after them.
        for (int i = 0; i < 30; ++i) {
            source.poll();
            QThread::msleep(100);
        }
        const QString before = radio.ask(QStringLiteral("status"));
        int told = 0;
        Figures f = atTickPace(split ? "split on" : "split off", span, [&] {
            const std::optional<RadioStatus> status = source.poll();
            if (status && status->transmitter && status->transmitter->frequencyMHz
                && status->transmitter->split == split)
                ++told;
            return status.has_value();
        });
        const QString after = radio.ask(QStringLiteral("status"));
        const auto delta = [&](const char *name) {
            return simCounter(after, QLatin1String(name)) - simCounter(before, QLatin1String(name));
        };
        const double busy = double(delta("tx_bytes")) * kByteMs / (f.seconds * 1000.0);
        std::printf("%-30s %10.2f %10.1f %10.1f %10.1f %7.0f%% %8.1f %7.0f%%\n", f.client, f.reads / f.seconds,
                    quantile(f.readMs, 0.5), quantile(f.readMs, 0.95), quantile(f.pollMs, 0.95),
                    f.reads ? 100.0 * told / f.reads : 0.0,
                    double(delta("requests") + delta("flag_reads")) / f.seconds, 100.0 * busy);
    }
    {  // Split turned on and off on the radio: how soon a reading says so, and tells where it transmits.
        RigctldSource source(*readRigctldAddress(address), &bandCodeForFrequency);
        source.open();
        const auto tellsSplit = [](const std::optional<RadioStatus> &status, bool split) {
            return status && status->transmitter && status->transmitter->split == split;
        };
        std::vector<double> seenMs[2];
        std::vector<double> frequencyMs;
        constexpr int kToggles = 8;
        for (int i = 0; i < 2 * kToggles; ++i) {
            const bool split = i % 2 == 0;
            // Turned at some moment between two ticks, as an operator would.
            QThread::msleep(ulong(37 * (i + 1) % 100));
            radio.command(split ? QStringLiteral("split on") : QStringLiteral("split off"));
            QElapsedTimer clock;
            clock.start();
            bool seen = false;
            while (clock.elapsed() < 5000) {
                QElapsedTimer tick;
                tick.start();
                const std::optional<RadioStatus> status = source.poll();
                if (!seen && tellsSplit(status, split)) {
                    seen = true;
                    seenMs[split].push_back(double(clock.elapsed()));
                }
                if (seen && (!split || status->transmitter->frequencyMHz)) {
                    if (split)
                        frequencyMs.push_back(double(clock.elapsed()));
                    break;
                }
                QThread::msleep(ulong(std::max<qint64>(0, 100 - tick.elapsed())));
            }
            QThread::msleep(1000);
        }
        std::printf("\nAfter the radio was told, %d times each (ms, median and longest):\n", kToggles);
        std::printf("  split on seen                %6.0f %6.0f\n", quantile(seenMs[1], 0.5), quantile(seenMs[1], 1.0));
        std::printf("  split off seen               %6.0f %6.0f\n", quantile(seenMs[0], 0.5), quantile(seenMs[0], 1.0));
        std::printf("  split on, transmit frequency %6.0f %6.0f\n", quantile(frequencyMs, 0.5),
                    quantile(frequencyMs, 1.0));
    }
    {  // The whole main window following it, split on: the tick, its poll on the source's thread.
        const std::optional<Figures> f =
            followInWindow("The main window following it", address, span, std::chrono::seconds(3));
        if (!f)
            return 1;
        std::printf("\nThe main window following it (the whole tick), split on: %.2f readings/s\n",
                    f->reads / f->seconds);
    }
    std::printf("\nreadings/s: polls that gave the frequency, one asked every 100 ms; median, p95: the\n"
                "time of those polls; poll p95: of every poll; TX told: readings that said where the\n"
                "radio transmits (split as set, and a transmit frequency); CAT /s: requests on the\n"
                "line (VFO data and status flags); line %%: of the radio's time spent sending answers.\n");
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::chrono::seconds span{argc > 1 ? std::max(1, atoi(argv[1])) : 10};

    Rigctld daemon(QStringLiteral("1"));
    if (!daemon.ok()) {
        std::fprintf(stderr, "bench_rigctld: %s\n", qPrintable(daemon.problem()));
        return 1;
    }
    const QString address = QStringLiteral("127.0.0.1:%1").arg(daemon.port());
    std::printf("rigctld -m 1 (dummy radio) on %s, Hamlib %s; %lld s per client, a read every "
                "%lld ms\n\n",
                qPrintable(address), "4.5.4", qlonglong(span.count()), qlonglong(kTick.count()));
    std::printf("%-44s %8s %11s %11s %9s\n", "client", "reads/s", "median ms", "p95 ms",
                "CPU %");
    std::vector<Figures> all;

    {  // Tunemark's source alone, as the tick calls it.
        RigctldSource source(*readRigctldAddress(address), &bandCodeForFrequency);
        source.open();
        const double before = cpuSeconds(RUSAGE_SELF);
        Figures f = atTickPace("Tunemark RigctldSource::poll", span,
                               [&] { return source.poll().has_value(); });
        f.cpuSeconds = cpuSeconds(RUSAGE_SELF) - before;
        all.push_back(f);
        print(f);
    }
    {  // The whole main window following it: poll, readout, pointer, notes, markers, paint.
        const std::optional<Figures> f =
            followInWindow("Tunemark main window following (whole tick)", address, span, std::chrono::seconds(0));
        if (!f)
            return 1;
        all.push_back(*f);
        print(*f);
    }
    {  // Hamlib's rigctl, one process kept open, commands on its standard input.
        QProcess rigctl;
        rigctl.start(QStringLiteral("rigctl"), {QStringLiteral("-m"), QStringLiteral("2"),
                                                QStringLiteral("-r"), address, QStringLiteral("-")});
        rigctl.waitForStarted();
        QByteArray pending;
        const double before = processCpuSeconds(rigctl.processId());
        Figures f = atTickPace("rigctl -m 2 -r ADDR -, kept open", span, [&] {
            rigctl.write("f\nm\n");
            int lineEnds = int(pending.count('\n'));
            while (lineEnds < kRigctlLineEndsPerRead) {
                if (!rigctl.waitForReadyRead(1000))
                    return false;
                pending += rigctl.readAllStandardOutput();
                lineEnds = int(pending.count('\n'));
            }
            pending.clear();
            return true;
        });
        f.cpuSeconds = processCpuSeconds(rigctl.processId()) - before;
        rigctl.closeWriteChannel();
        rigctl.waitForFinished();
        all.push_back(f);
        print(f);
    }
    {  // Hamlib's rigctl, one process per read, as a script would use it.
        const double before = cpuSeconds(RUSAGE_CHILDREN);
        Figures f = atTickPace("rigctl -m 2 -r ADDR f m, one process a read", span, [&] {
            QProcess rigctl;
            rigctl.start(QStringLiteral("rigctl"), {QStringLiteral("-m"), QStringLiteral("2"),
                                                    QStringLiteral("-r"), address,
                                                    QStringLiteral("f"), QStringLiteral("m")});
            return rigctl.waitForFinished(5000) && rigctl.exitCode() == 0
                && rigctl.readAllStandardOutput().count('\n') == 3;
        });
        f.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - before;
        all.push_back(f);
        print(f);
    }
    std::printf("\nTarget: one read per tick (10/s) and at most 2 %% of a core while following.\n"
                "CPU: Tunemark's own process; for rigctl, the rigctl process(es) only.\n");
    return ft1000dDriver(span);
}

// The radio link's figures: the span and CPU cost of the wait for a silent
// radio, the time from the answer's last byte to the readout, and one status
// read against the simulated radio at the real line rate. Prints figures only.
#include "answerdialog.h"
#include "form1.h"
#include "showntick.h"
#include "pollstatus.h"
#include "qtseriallink.h"
#include "simradio.h"
#include "statusrecord.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

constexpr double kByteTimeMs = 11.0 / 4800.0 * 1000.0;  // 11 bit times at 4800 bit/s

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Says why the simulated radio cannot be used, when it cannot.
bool simReady(const SimRadio &sim)
{
    if (!sim.ok())
        std::fprintf(stderr, "bench_poll: %s\n", qPrintable(sim.problem()));
    return sim.ok();
}

void silentBound()
{
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.25")});
    if (!simReady(sim))
        return;
    if (!sim.command(QStringLiteral("silent"))) {
        std::fprintf(stderr, "bench_poll: ft1000d-sim did not take \"silent\"\n");
        return;
    }
    QtSerialLink link;
    link.open(sim.path());

    std::vector<double> spans;
    double wall = 0;
    const double cpuBefore = cpuSeconds();
    constexpr int kRounds = 20;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        const PollOutcome outcome = pollStatusCounted(link);
        const double ms = Ms(Clock::now() - start).count();
        if (outcome.status)
            std::printf("  unexpected answer from a silent radio\n");
        spans.push_back(ms);
        wall += ms;
    }
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000.0;
    std::printf("1. silent radio, span of the 20,000-query bound: median %.2f ms, min %.2f, max %.2f "
                "over %d polls (target 100 ms +- 25 %%)\n",
                median(spans), *std::min_element(spans.begin(), spans.end()),
                *std::max_element(spans.begin(), spans.end()), kRounds);
    std::printf("2. CPU used while waiting: %.2f ms of %.1f ms wall = %.2f %% (target <= 10 %%)\n",
                cpuMs, wall, 100.0 * cpuMs / wall);
}

void lastByteToReadout(QApplication &app)
{
    // A pseudo-terminal of our own, so that the moment the 16th byte goes in is known.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    const QString slave = QString::fromLocal8Bit(ptsname(master));

    auto owned = std::make_unique<QtSerialLink>();
    Form1 form(std::move(owned));
    answerDialog(slave);
    if (!form.start())
        return;
    form.findChild<QTimer *>(QStringLiteral("Timer1"))->stop();
    form.findChild<QTimer *>(QStringLiteral("Timer1"))->start(24 * 3600 * 1000);
    form.show();
    app.processEvents();
    auto *readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));

    std::atomic<Clock::time_point> lastByteIn{};
    Clock::time_point shown{};
    QObject::connect(readout, &QLineEdit::textChanged, [&] { shown = Clock::now(); });

    constexpr int kRounds = 100;
    std::vector<double> latencies;
    for (int i = 0; i < kRounds; ++i) {
        // The radio: read the request, send 15 bytes, then the last one a little later.
        std::thread radio([&, i] {
            unsigned char request[5];
            size_t got = 0;
            while (got < sizeof request) {
                const ssize_t n = read(master, request + got, sizeof request - got);
                if (n <= 0)
                    return;
                got += size_t(n);
            }
            // 14.00000 + i x 10 kHz, so every answer changes the readout.
            const QByteArray record = statusRecord(17, frequencyField(14.0 + 0.01 * i), 1);
            write(master, record.constData(), kReplyLength - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lastByteIn = Clock::now();
            write(master, record.constData() + kReplyLength - 1, 1);
        });
        tickAndShow(form);
        radio.join();
        latencies.push_back(Ms(shown - lastByteIn.load()).count());
    }
    std::printf("3. 16th byte in the port -> Text1 shows the new text: median %.3f ms, p95 %.3f ms "
                "over %d ticks (target median <= 1 ms)\n",
                median(latencies), percentile(latencies, 0.95), kRounds);
    close(master);
}

void statusReadAtLineRate()
{
    constexpr int kDelayMs = 5;
    SimRadio sim({QStringLiteral("--delay"), QString::number(kDelayMs)});
    if (!simReady(sim))
        return;
    QtSerialLink link;
    link.open(sim.path());
    std::vector<double> reads;
    constexpr int kRounds = 30;
    // One poll a tick, as the program polls: a poll right behind the last
    // answer would first give any bytes that trail it time to show.
    auto nextTick = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
        std::this_thread::sleep_until(nextTick);
        nextTick += Form1::kTickInterval;
        const auto start = Clock::now();
        const PollOutcome outcome = pollStatusCounted(link);
        reads.push_back(Ms(Clock::now() - start).count());
        if (!outcome.status)
            std::printf("  a poll got no answer\n");
    }
    const double floor = (5 + 16) * kByteTimeMs + kDelayMs;
    const double m = median(reads);
    std::printf("4. one status read through the real link, sim answering after %d ms: median %.2f ms, "
                "p95 %.2f ms; line-time floor %.2f ms; %+.1f %% (target within 5 %%)\n",
                kDelayMs, m, percentile(reads, 0.95), floor, 100.0 * (m - floor) / floor);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf("Radio link benchmark\n");
    silentBound();
    lastByteToReadout(app);
    statusReadAtLineRate();
    return 0;
}

// Records split by pauses: the real serial link and poll against ft1000d-sim
// at the real line rate, one poll every 100 ms as the window's timer runs
// them, while the radio pauses inside 30 % of its records for up to half a
// second (or as told: pauses longer than the poll's one-second patience make
// it give records up and prove the framing again) and is retuned at random.
// Prints the count of readings and readings a second, of wrong readings (a
// reading that differs from every record the radio sent: band code,
// frequency and mode together), of ticks without a reading, and the longest
// poll.
//   bench_split [--seconds N] [--percent P] [--pause-ms MS]   (600 s, 30 %, 500 ms)
#include "pollstatus.h"
#include "qtseriallink.h"
#include "simradio.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr auto kTick = 100ms;

// What a record says, as far as the program reads it.
using Reading = std::tuple<int, double, QString>;  // band code, MHz, mode

const char *const kModes[] = {"lsb", "usb", "cw", "am", "fm", "rtty", "pkt"};

int counter(const QString &status, const char *name)
{
    const QRegularExpression field(QStringLiteral("\\b%1=(\\d+)").arg(QLatin1String(name)));
    return field.match(status).captured(1).toInt();
}

// What the radio sends now, from its own status line: band code, frequency, mode.
std::optional<Reading> sending(SimRadio &sim)
{
    static const QRegularExpression state(QStringLiteral("freq=([0-9.]+) mode=(\\w+) band=(\\d+)"));
    const auto match = state.match(sim.ask(QStringLiteral("status")));
    if (!match.hasMatch())
        return std::nullopt;
    // The record holds the frequency in 1/256 of 10 Hz; every frequency tuned
    // here is a whole number of 10 Hz steps, which decodes exactly.
    const double mhz = std::round(match.captured(1).toDouble() * 1e5) / 1e5;
    QString mode = match.captured(2).toUpper();
    return Reading{match.captured(3).toInt(), mhz, mode};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 600;
    int percent = 30;
    int pauseMs = 500;
    const char *const usage =
        "usage: bench_split [--seconds N] [--percent 0-100] [--pause-ms 0-60000]\n"
        "  Polls ft1000d-sim every 100 ms for N seconds (600) while it pauses inside\n"
        "  PERCENT %% of its records (30) for up to MS ms each (500), and counts the\n"
        "  readings that differ from every record it sent (must be 0).\n";
    bool bad = false;
    for (int i = 1; i < argc; i += 2) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(usage);
            return 0;
        }
        if (i + 1 >= argc) {
            bad = true;
        } else if (std::strcmp(argv[i], "--seconds") == 0) {
            seconds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--percent") == 0) {
            percent = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--pause-ms") == 0) {
            pauseMs = std::atoi(argv[i + 1]);
        } else {
            bad = true;
        }
    }
    if (bad || seconds <= 0 || percent < 0 || percent > 100 || pauseMs < 0 || pauseMs > 60000) {
        std::fprintf(stderr, usage);
        return 2;
    }

    SimRadio sim({QStringLiteral("--pause"), QStringLiteral("%1,%2").arg(percent).arg(pauseMs)});
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_split: %s\n", qPrintable(sim.problem()));
        return 1;
    }
    QtSerialLink link;
    link.open(sim.path());

    // Every state the radio has been in: each of them may be in a record on the line.
    std::set<Reading> sent;
    if (const auto now = sending(sim))
        sent.insert(*now);
    QRandomGenerator random(0x1000D);
    auto nextRetune = Clock::now();

    long readings = 0;
    long wrong = 0;
    long without = 0;
    std::vector<double> pollMs;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    while (Clock::now() < end) {
        if (Clock::now() >= nextRetune) {
            // Anywhere from 1.7 to 30 MHz in 10 Hz steps, in any mode, now and then.
            const double mhz = (170000 + random.bounded(2830001)) / 1e5;
            sim.command(QStringLiteral("freq %1").arg(mhz, 0, 'f', 5));
            if (const auto now = sending(sim))
                sent.insert(*now);
            sim.command(QStringLiteral("mode %1").arg(QLatin1String(kModes[random.bounded(7)])));
            if (const auto now = sending(sim))
                sent.insert(*now);
            nextRetune = Clock::now() + std::chrono::milliseconds(300 + random.bounded(700));
        }
        std::this_thread::sleep_until(next);
        next = std::max(next + kTick, Clock::now());
        const auto before = Clock::now();
        const auto status = pollStatus(link);
        pollMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        if (!status) {
            ++without;
            continue;
        }
        ++readings;
        const Reading got{status->bandCode, status->frequencyMHz, status->mode};
        if (!sent.count(got)) {
            ++wrong;
            std::printf("  wrong reading: band %d, %.10f MHz, %s\n", std::get<0>(got), std::get<1>(got),
                        qPrintable(std::get<2>(got)));
        }
    }
    const QString status = sim.ask(QStringLiteral("status"));
    std::printf("Records split by pauses: %d s against ft1000d-sim, pauses of up to %d ms inside %d %% of "
                "the records, retuned every 0.3-1 s\n",
                seconds, pauseMs, percent);
    std::printf("  records sent %d, of them paused inside %d\n", counter(status, "answers"),
                counter(status, "pauses"));
    std::printf("  ticks %ld: readings %ld (%.2f a second), wrong readings %ld (must be 0), ticks without a"
                " reading %ld\n",
                readings + without, readings, double(readings) / seconds, wrong, without);
    // How long a poll held the tick: the wait's bound is 100 ms, and a poll
    // right behind an answer taken first lets the line show its quiet (18 ms).
    std::sort(pollMs.begin(), pollMs.end());
    const auto at = [&](double share) { return pollMs[std::size_t(share * double(pollMs.size() - 1))]; };
    const long over = long(pollMs.end() - std::upper_bound(pollMs.begin(), pollMs.end(), 120.0));
    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray loadAverage = load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').value(0) : "?";
    std::printf("  poll length: median %.1f ms, 99 %% %.1f ms, 99.9 %% %.1f ms, longest %.1f ms; %ld over 120 ms"
                " (1-minute load average %s)\n",
                at(0.5), at(0.99), at(0.999), pollMs.back(), over, loadAverage.constData());
    return wrong == 0 ? 0 : 1;
}

// Where the radio transmits, and what reading it costs: the real serial link
// and poll against ft1000d-sim at the real line rate (4800 bit/s, 8N2), one
// poll every 100 ms as the window's timer runs them, besides the status
// record asking the radio's status flags and, while split is on, its VFO
// data. Three phases: split off, split on, and split turned on and off every
// two seconds. Prints for each the fresh readings a second, the poll's
// length (median, 95 %, longest) and the ticks it skipped, the bytes each way
// a second and the share of the line's time they take, and how long split
// coming or going took to show in a reading. Counts readings whose split or
// transmit frequency is not the radio's (must be 0).
//   bench_transmitter [--seconds N]   (each phase, 30 s)
#include "pollstatus.h"
#include "qtseriallink.h"
#include "simradio.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using Ms = std::chrono::duration<double, std::milli>;
constexpr auto kTick = 100ms;

long long field(const QString &status, const char *name)
{
    const QRegularExpression pattern(QStringLiteral("\\b%1=(\\d+)").arg(QLatin1String(name)));
    return pattern.match(status).captured(1).toLongLong();
}

double at(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::size_t(share * double(values.size() - 1))];
}

struct Phase
{
    const char *name;
    bool split;
    bool toggling;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int seconds = 30;
    const char *const usage = "usage: bench_transmitter [--seconds N]\n"
                              "  Polls ft1000d-sim every 100 ms for N seconds (30) in each of three phases\n"
                              "  (split off, split on, split turned on and off every 2 s), reading the\n"
                              "  status flags and the VFO data beside the status, and prints what it costs.\n";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", usage);
            return 0;
        }
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (seconds <= 0) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }

    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.25")});
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_transmitter: %s\n", qPrintable(sim.problem()));
        return 1;
    }
    sim.command(QStringLiteral("mode usb"));
    sim.command(QStringLiteral("vfob 14.16 usb"));
    QtSerialLink link;
    link.open(sim.path());
    link.poll.readsTransmitter = true;

    constexpr double kSplitTxMHz = 14.16;
    long wrong = 0;
    std::printf("Reading the transmitter beside the status: ft1000d-sim at 4800 bit/s, one poll every 100 ms, "
                "%d s a phase\n",
                seconds);
    for (const Phase phase : {Phase{"split off", false, false}, Phase{"split on", true, false},
                              Phase{"split on and off every 2 s", false, true}}) {
        bool split = phase.split;
        sim.command(split ? QStringLiteral("split on") : QStringLiteral("split off"));
        // Let the poll see the phase's state before counting.
        for (int i = 0; i < 20; ++i) {
            pollStatus(link);
            std::this_thread::sleep_for(kTick);
        }
        const QString before = sim.ask(QStringLiteral("status"));
        long readings = 0;
        long skipped = 0;
        std::vector<double> pollMs;
        std::vector<double> seenAfterMs;
        // When split was last changed, while the poll has not yet seen it.
        Clock::time_point changedAt{};
        bool changeUnseen = false;
        auto nextToggle = Clock::now() + 2s;
        const auto start = Clock::now();
        const auto end = start + std::chrono::seconds(seconds);
        auto next = Clock::now();
        while (Clock::now() < end) {
            if (phase.toggling && Clock::now() >= nextToggle) {
                split = !split;
                sim.command(split ? QStringLiteral("split on") : QStringLiteral("split off"));
                changedAt = Clock::now();
                changeUnseen = true;
                nextToggle += 2s;
            }
            std::this_thread::sleep_until(next);
            const auto polled = Clock::now();
            const auto status = pollStatus(link);
            pollMs.push_back(Ms(Clock::now() - polled).count());
            // As the window's timer runs them: a tick whose poll is still out asks nothing.
            for (next += kTick; next <= Clock::now(); next += kTick)
                ++skipped;
            if (!status)
                continue;
            ++readings;
            if (!status->transmitter)
                continue;
            const Transmitter &t = *status->transmitter;
            if (changeUnseen && t.split == split) {
                seenAfterMs.push_back(Ms(Clock::now() - changedAt).count());
                changeUnseen = false;
            }
            // Right, or not yet known; a split or frequency the radio never had is wrong.
            const bool rightFrequency = !t.frequencyMHz
                || std::llround(*t.frequencyMHz * 1e5) == std::llround((t.split ? kSplitTxMHz : 14.25) * 1e5);
            if (!rightFrequency) {
                ++wrong;
                std::printf("  wrong: split %d, transmitting on %.5f MHz\n", t.split, *t.frequencyMHz);
            }
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const QString after = sim.ask(QStringLiteral("status"));
        const double toRadio = double(field(after, "rx_bytes") - field(before, "rx_bytes")) / elapsed;
        const double fromRadio = double(field(after, "tx_bytes") - field(before, "tx_bytes")) / elapsed;
        const double flags = double(field(after, "flag_reads") - field(before, "flag_reads")) / elapsed;
        const double byteMs = std::chrono::duration<double, std::milli>(kByteTime).count();
        std::printf("%s:\n", phase.name);
        std::printf("  fresh readings %.2f a second; polls: median %.1f ms, 95 %% %.1f ms, longest %.1f ms; "
                    "ticks skipped while a poll was out %ld\n",
                    double(readings) / elapsed, at(pollMs, 0.5), at(pollMs, 0.95), at(pollMs, 1.0), skipped);
        std::printf("  flags read %.2f a second; line: to the radio %.0f B/s (%.0f %% of its time), from it "
                    "%.0f B/s (%.0f %%)\n",
                    flags, toRadio, toRadio * byteMs / 10, fromRadio, fromRadio * byteMs / 10);
        if (phase.toggling)
            std::printf("  split coming or going shown after: median %.0f ms, longest %.0f ms (%zu changes)\n",
                        at(seenAfterMs, 0.5), at(seenAfterMs, 1.0), seenAfterMs.size());
    }
    std::printf("readings with a transmit frequency the radio never had: %ld (must be 0)\n", wrong);
    return wrong == 0 ? 0 : 1;
}

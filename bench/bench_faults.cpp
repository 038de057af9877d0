// How soon the readings are true again after a fault on the line, and what a
// flood of noise costs: the real serial link and poll against ft1000d-sim at
// the real line rate, one poll every 100 ms as the window's timer runs them.
// For every fault kind, 20 runs, each started at a random moment within a
// tick; prints the worst and the median count of ticks, and the CPU used
// while a megabyte floods the port beside that of normal ticks.
#include "pollstatus.h"
#include "qtseriallink.h"
#include "simradio.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr auto kTick = 100ms;
constexpr int kRuns = 20;
constexpr int kGiveUpTicks = 40;

// CPU time of this thread: the poll runs on it, the simulator's pipe too but
// outside the poll.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Whether everything the radio queued (noise, a late answer) has gone out.
bool lineIdle(SimRadio &sim)
{
    static const QRegularExpression pending(QStringLiteral("tx_pending=(\\d+)"));
    return pending.match(sim.ask(QStringLiteral("status"))).captured(1).toInt() == 0;
}

// Whether the simulated radio runs; says why not when it does not.
bool ready(const SimRadio &sim)
{
    if (!sim.ok())
        std::fprintf(stderr, "bench_faults: %s\n", qPrintable(sim.problem()));
    return sim.ok();
}

struct Fault
{
    const char *name;
    QString command;
    QString undo;
};

// Polls on the tick grid, from the next tick on.
class Ticker
{
public:
    explicit Ticker(QtSerialLink &link) : m_link(link), m_next(Clock::now()) {}
    std::optional<RadioStatus> tick()
    {
        std::this_thread::sleep_until(m_next);
        m_next = std::max(m_next + kTick, Clock::now());
        const double before = threadCpuMs();
        const auto status = pollStatus(m_link);
        pollCpuMs += threadCpuMs() - before;
        ++ticks;
        if (status)
            m_shown = status->frequencyMHz;
        return status;
    }
    double shown() const { return m_shown; }
    double pollCpuMs = 0;  // spent inside the poll
    int ticks = 0;

private:
    QtSerialLink &m_link;
    Clock::time_point m_next;
    double m_shown = 0;
};

struct Run
{
    double pollCpuMsPerTick = 0;  // inside the poll, from the fault until true
    int ticks = 0;       // after the fault was over, until true and staying true
    int fromFault = 0;   // the same, counted from the tick the fault began in
    double cpuMs = 0;    // used by the poll from the fault until true again
    double wallMs = 0;
};

Run runOnce(SimRadio &sim, QtSerialLink &link, const Fault &fault, QRandomGenerator &random, int run)
{
    const double before = 7.0 + 0.01 * run;
    const double after = 14.0 + 0.01 * run;
    sim.ask(QStringLiteral("freq %1").arg(before, 0, 'f', 5));
    Ticker ticker(link);
    for (int i = 0; i < 3; ++i)
        ticker.tick();
    // The fault starts at a random moment of a tick.
    std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(100000)));
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    const double pollBefore = ticker.pollCpuMs;
    const int ticksBefore = ticker.ticks;
    sim.ask(fault.command);
    ticker.tick();
    sim.ask(fault.undo);
    sim.ask(QStringLiteral("freq %1").arg(after, 0, 'f', 5));
    // Counted from the first tick that begins once the fault is over.
    int ticks = 0;
    while (!lineIdle(sim) && ticks < kGiveUpTicks) {
        ticker.tick();
        ++ticks;
    }
    Run result;
    int trueInARow = 0;
    int counted = 0;
    while (trueInARow < 3 && counted < kGiveUpTicks) {
        ticker.tick();
        ++counted;
        trueInARow = ticker.shown() == after ? trueInARow + 1 : 0;
    }
    result.ticks = counted - 2;  // the tick that showed it first, not the two that confirmed it
    result.fromFault = 1 + ticks + result.ticks;
    result.pollCpuMsPerTick = (ticker.pollCpuMs - pollBefore) / (ticker.ticks - ticksBefore);
    result.cpuMs = (cpuSeconds() - cpuBefore) * 1000.0;
    result.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallBefore).count();
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Fault faults[] = {
        {"partial 10 (an answer cut short)", QStringLiteral("partial 10"), QStringLiteral("partial off")},
        {"partial 15 (one byte lost)", QStringLiteral("partial 15"), QStringLiteral("partial off")},
        {"extra 1 (one byte too many)", QStringLiteral("extra 1"), QStringLiteral("extra 0")},
        {"extra 20", QStringLiteral("extra 20"), QStringLiteral("extra 0")},
        {"burst 10 (noise)", QStringLiteral("burst 10"), QStringLiteral("burst 0")},
        {"burst 200 (noise)", QStringLiteral("burst 200"), QStringLiteral("burst 0")},
        {"late 60 (across the bound)", QStringLiteral("late 60"), QStringLiteral("late 5")},
        {"late 150 (after the bound)", QStringLiteral("late 150"), QStringLiteral("late 5")},
        {"raw 11 15 BE (3-byte answer)", QStringLiteral("raw 11 15 BE"), QStringLiteral("burst 0")},
        {"flood 3 KB", QStringLiteral("flood 3072"), QStringLiteral("burst 0")},
        {"flood 64 KB", QStringLiteral("flood 65536"), QStringLiteral("burst 0")},
        {"flood 1 MB", QStringLiteral("flood 1048576"), QStringLiteral("burst 0")},
    };
    QRandomGenerator random(0x1000D);
    std::printf("Ticks until the readings are true again, counted from the first tick after the fault is over\n"
                "(1: that tick already shows the radio's new frequency; %d runs each)\n", kRuns);
    std::fflush(stdout);
    // An argument picks the faults whose name holds it ("flood").
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Fault &fault : faults) {
        if (!QString::fromLatin1(fault.name).contains(only))
            continue;
        SimRadio sim;
        if (!ready(sim))
            return 1;
        QtSerialLink link;
        link.open(sim.path());
        std::vector<int> ticks;
        std::vector<int> fromFault;
        double cpuMs = 0;
        double wallMs = 0;
        double pollCpu = 0;
        for (int run = 0; run < kRuns; ++run) {
            const Run r = runOnce(sim, link, fault, random, run);
            ticks.push_back(r.ticks);
            fromFault.push_back(r.fromFault);
            pollCpu += r.pollCpuMsPerTick;
            cpuMs += r.cpuMs;
            wallMs += r.wallMs;
        }
        std::sort(ticks.begin(), ticks.end());
        std::sort(fromFault.begin(), fromFault.end());
        std::printf("  %-32s worst %d, median %d   (from the fault's own tick: worst %d)   "
                    "CPU from fault to true: %.2f %% of the wall time, %.3f ms a tick in the poll\n",
                    fault.name, ticks.back(), ticks[ticks.size() / 2], fromFault.back(),
                    100.0 * cpuMs / wallMs, pollCpu / kRuns);
        std::fflush(stdout);
    }

    // CPU of normal ticks, for comparison.
    SimRadio sim;
    if (!ready(sim))
        return 1;
    QtSerialLink link;
    link.open(sim.path());
    Ticker ticker(link);
    constexpr int kNormalTicks = 50;
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    for (int i = 0; i < kNormalTicks; ++i)
        ticker.tick();
    const double cpuMs = (cpuSeconds() - cpuBefore) * 1000.0;
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - wallBefore).count();
    std::printf("Normal ticks: CPU %.2f %% of the wall time, %.3f ms a tick in the poll\n",
                100.0 * cpuMs / wallMs, ticker.pollCpuMs / ticker.ticks);
    return 0;
}

// Spots and the window's tick: the real main window following ft1000d-sim
// over the real serial link, retuned every second so that the pointer moves
// and the tags are laid out again, first with no node, then with cluster-sim
// sending 10,000 spots a minute. Prints, for each run, the window thread's CPU
// time per tick (from asking for the poll to the status shown; spots that
// arrive in between are counted in it) as median and p95, the window
// thread's CPU time over the whole run, and their ratios; then the memory
// that 5,000 spots kept take.
//   bench_spots [--seconds N]   (20 s a run)
#include "clusterclient.h"
#include "form1.h"
#include "qtseriallink.h"
#include "showntick.h"
#include "simradio.h"

#include <QApplication>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Run
{
    double median = 0, p95 = 0, totalCpuMs = 0;
    size_t ticks = 0;
    int spots = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// Ticks every 100 ms for `seconds`, retuning the radio every second.
Run follow(Form1 &form, SimRadio &sim, int seconds)
{
    QRandomGenerator random(0x5B075);
    std::vector<double> perTick;
    const double cpuStart = threadCpuMs();
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto next = Clock::now();
    int tick = 0;
    while (Clock::now() < end) {
        if (tick++ % 10 == 0)  // anywhere on 20 m, CW
            sim.ask(QStringLiteral("freq %1").arg((1400000 + random.bounded(35000)) / 1e5, 0, 'f', 5));
        const double start = threadCpuMs();
        if (tickAndShow(form))
            perTick.push_back(threadCpuMs() - start);
        next += Form1::kTickInterval;
        // The rest of the tick's 100 ms in the event loop, as the window spends it.
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        if (rest.count() > 0) {
            QEventLoop loop;
            QTimer::singleShot(rest, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    Run run;
    run.totalCpuMs = threadCpuMs() - cpuStart;
    run.median = percentile(perTick, 0.5);
    run.p95 = percentile(perTick, 0.95);
    run.ticks = perTick.size();
    run.spots = form.cluster() ? form.cluster()->store().size() : 0;
    return run;
}

void print(const char *name, const Run &r)
{
    std::printf("%-24s tick CPU median %.3f ms  p95 %.3f ms  (%zu ticks)  window thread CPU %.0f ms  spots kept %d\n",
                name, r.median, r.p95, r.ticks, r.totalCpuMs, r.spots);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 20;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::max(1, std::atoi(argv[2]));
    else if (argc != 1) {
        std::fprintf(stderr, "usage: bench_spots [--seconds N]   (20 s for each of the two runs)\n");
        return 2;
    }

    // 5,000 stations kept: the store's memory, from the process's resident size,
    // first, while the heap has no freed memory to hand back.
    {
        const long before = residentKiB();
        static SpotStore store;  // kept for the program's life: its memory stays counted
        for (int i = 0; i < SpotStore::kMaxSpots; ++i) {
            SpotLine line;
            line.spotter = QStringLiteral("SK%1-#").arg(i % 50);
            line.kHz = 1800 + i * 5.3;
            line.call = QStringLiteral("K%1ABC").arg(i);
            line.comment = QStringLiteral("CW    17 dB  25 WPM  CQ");
            line.minuteOfDay = 600;
            store.add(line, 0);
        }
        std::printf("%-24s %d stations, %ld KiB resident\n", "5,000 spots kept", store.size(), residentKiB() - before);
    }
    SimRadio sim({QStringLiteral("--freq"), QStringLiteral("14.1"), QStringLiteral("--mode"), QStringLiteral("cw")});
    if (!sim.ok()) {
        std::fprintf(stderr, "bench_spots: %s\n", qPrintable(sim.problem()));
        return 1;
    }
    Form1 form(std::make_unique<QtSerialLink>());
    form.setErrorPresenter([](const QString &message) { std::fprintf(stderr, "bench_spots: %s\n", qPrintable(message)); });
    if (!form.start(sim.path()))
        return 1;
    // The bench ticks itself, timing each tick; the window's timer stays
    // active (a stopped one means the window is shutting down) but far off.
    QTimer *timer = form.findChild<QTimer *>(QStringLiteral("Timer1"));
    timer->stop();
    timer->start(24 * 3600 * 1000);
    form.setLicenceClass(QStringLiteral("us:general"));
    form.show();

    const Run quiet = follow(form, sim, seconds);
    print("no node", quiet);

    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral(CLUSTER_SIM_PROGRAM), {QStringLiteral("--port"), QStringLiteral("0"),
                                                     QStringLiteral("--rate"), QStringLiteral("10000")});
    QByteArray greeting;
    while (!greeting.contains('\n') && node.waitForReadyRead(5000))
        greeting += node.readAll();
    const int colon = int(greeting.lastIndexOf(':'));
    const quint16 port = quint16(greeting.mid(colon + 1).trimmed().toUInt());
    if (port == 0) {
        std::fprintf(stderr, "bench_spots: cluster-sim did not start: %s\n", greeting.constData());
        return 1;
    }
    form.setCluster(ClusterAddress{QStringLiteral("127.0.0.1"), port}, QStringLiteral("K1ABC"));
    const Run spotted = follow(form, sim, seconds);
    print("10,000 spots a minute", spotted);
    std::printf("%-24s tick median x%.2f  p95 x%.2f  window thread CPU x%.2f\n", "with spots / without",
                spotted.median / std::max(quiet.median, 1e-6), spotted.p95 / std::max(quiet.p95, 1e-6),
                spotted.totalCpuMs / std::max(quiet.totalCpuMs, 1e-6));
    node.kill();
    node.waitForFinished();
    form.setCluster(std::nullopt, {});

#ifdef NDEBUG
    std::puts("(optimised build)");
#else
    std::puts("(debug build: an optimised one is faster)");
#endif
    return 0;
}

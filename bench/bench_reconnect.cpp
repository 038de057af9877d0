// What waiting costs, and how soon the radio is followed again: the real main
// window with its own timers, against ft1000d-sim under a fixed name (as
// /dev/serial/by-id/ gives a USB adapter) and against rigctld's dummy radio.
// Prints the CPU share of one core while the radio is silent, while a port
// that went away is waited for, and while a rigctld that went away is waited
// for; and the seconds from the port's or the daemon's return until the
// readout shows the radio again. Prints figures only.
//   bench_reconnect [SECONDS PER CPU FIGURE, default 10]
#include "form1.h"
#include "qtseriallink.h"
#include "rigctld.h"
#include "simradio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr int kReturns = 5;
constexpr int kGiveUpMs = 20000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The event loop alone for a while, as the program idles: per cent of one core.
double cpuPercentOver(int ms)
{
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - before) / (ms / 1000.0);
}

// Runs the event loop until the condition holds; the seconds it took, or -1.
double secondsUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition() || clock.elapsed() > kGiveUpMs)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    return condition() ? double(clock.elapsed()) / 1000.0 : -1.0;
}

struct Window
{
    explicit Window(const QString &port)
    {
        form.setErrorPresenter([](const QString &message) {
            std::fprintf(stderr, "bench_reconnect: %s\n", qPrintable(message));
        });
        started = form.start(port);
        readout = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    }
    bool shows(const QString &text) const { return readout->text() == text; }

    Form1 form{std::make_unique<QtSerialLink>()};
    QLineEdit *readout = nullptr;
    bool started = false;
};

void printReturns(const char *what, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    std::printf("  %s: median %.2f s, worst %.2f s (%d returns, each at a random moment of the 1 s retry)\n",
                what, seconds[seconds.size() / 2], seconds.back(), int(seconds.size()));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int cpuMs = 1000 * (argc > 1 ? std::max(1, atoi(argv[1])) : 10);
    QTemporaryDir folder;
    const QString name = folder.filePath(QStringLiteral("radio"));

    // One window at a time: each is measured alone.
    {
        std::printf("The serial port, %s\n", qPrintable(name));
        auto sim = std::make_unique<SimRadio>(QStringList{QStringLiteral("--link"), name});
        if (!sim->ok()) {
            std::fprintf(stderr, "bench_reconnect: %s\n", qPrintable(sim->problem()));
            return 1;
        }
        Window window(name);
        if (!window.started)
            return 1;
        secondsUntil([&] { return window.shows(QStringLiteral("14.25000")); });
        std::printf("  following the radio: %.2f %% of a core\n", cpuPercentOver(cpuMs));
        sim->command(QStringLiteral("silent"));
        std::printf("  the radio silent: %.2f %% of a core\n", cpuPercentOver(cpuMs));
        sim->command(QStringLiteral("speak"));

        std::vector<double> returns;
        for (int run = 0; run < kReturns; ++run) {
            sim->kill();
            secondsUntil([&] { return window.form.isWaitingForSource(); });
            if (run == 0)
                std::printf("  waiting for the port that went away: %.2f %% of a core\n", cpuPercentOver(cpuMs));
            else
                cpuPercentOver(137 * run);  // come back at another moment of the retry
            const QString frequency = QStringLiteral("%1").arg(7.0 + run, 0, 'f', 5);
            sim = std::make_unique<SimRadio>(QStringList{QStringLiteral("--link"), name,
                                                         QStringLiteral("--freq"), frequency});
            returns.push_back(secondsUntil([&] { return window.shows(frequency); }));
        }
        printReturns("from the port's return until the readout follows", returns);
    }

    std::printf("rigctld (its dummy radio)\n");
    auto daemon = std::make_unique<Rigctld>(QStringLiteral("1"));
    if (!daemon->ok()) {
        std::fprintf(stderr, "bench_reconnect: %s\n", qPrintable(daemon->problem()));
        return 1;
    }
    const quint16 port = daemon->port();
    Window network(QStringLiteral("127.0.0.1:%1").arg(port));
    if (!network.started)
        return 1;
    secondsUntil([&] { return network.shows(QStringLiteral("145.0000")); });
    std::vector<double> returns;
    for (int run = 0; run < kReturns; ++run) {
        daemon->kill();
        secondsUntil([&] { return network.form.isWaitingForSource(); });
        if (run == 0)
            std::printf("  waiting for the rigctld that went away: %.2f %% of a core\n", cpuPercentOver(cpuMs));
        else
            cpuPercentOver(137 * run);
        network.readout->setText({});
        daemon = std::make_unique<Rigctld>(QStringLiteral("1"), QStringList{}, QStringLiteral("127.0.0.1"), port);
        returns.push_back(secondsUntil([&] { return network.shows(QStringLiteral("145.0000")); }));
    }
    printReturns("from rigctld's return until the readout follows", returns);
    return 0;
}

// What painting the dial costs: a full repaint of Frame1 with the fixed face
// cached, a tick that moves only the pointer, and a "Lights on/off" press,
// which redraws the cached face. Runs once at the screen's own device pixel
// ratio and once more, in a child process, with QT_SCALE_FACTOR=2.
//
//   bench_repaint [iterations]
//
// Prints median and 95th percentile in milliseconds. Nothing here passes or fails.

#include "dial.h"
#include "dialwidget.h"
#include "face.h"
#include "pointer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace {

constexpr int kDefaultIterations = 1000;
constexpr int kWarmUpIterations = 20;
constexpr int kLightsIterations = 100;  // each rebuilds the whole cache
constexpr auto kChildFlag = "--child";

struct Figures
{
    double medianMs = 0;
    double p95Ms = 0;
};

Figures time(int iterations, const std::function<void()> &step)
{
    for (int i = 0; i < kWarmUpIterations; ++i)
        step();
    std::vector<double> ms;
    ms.reserve(size_t(iterations));
    QElapsedTimer timer;
    for (int i = 0; i < iterations; ++i) {
        timer.start();
        step();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double fraction) { return ms[size_t(fraction * double(ms.size() - 1))]; };
    return {at(0.5), at(0.95)};
}

void print(QTextStream &out, const char *what, qreal ratio, const Figures &f)
{
    out << QStringLiteral("%1 at ratio %2: median %3 ms, p95 %4 ms\n")
               .arg(QLatin1String(what), QString::number(ratio), QString::number(f.medianMs, 'f', 3),
                    QString::number(f.p95Ms, 'f', 3));
    out.flush();
}

RadioStatus status(double frequencyMHz)
{
    RadioStatus s;
    s.bandCode = 17;  // 20 m
    s.frequencyMHz = frequencyMHz;
    s.modeClass = kModeNotCw;
    return s;
}

void run(int iterations)
{
    Dial dial = makeDial();
    layoutDial(dial.face);
    DialWidget widget(dial.face);
    widget.show();
    QCoreApplication::processEvents();
    const qreal ratio = widget.devicePixelRatioF();
    QTextStream out(stdout);

    print(out, "full repaint, face cached", ratio, time(iterations, [&] { widget.repaint(); }));

    // The common tick: the pointer moves along 20 m and only its old and new
    // columns are repainted.
    bool up = false;
    print(out, "tick, pointer moves", ratio, time(iterations, [&] {
              up = !up;
              placePointer(dial, status(up ? 14.2 : 14.1));
              widget.repaintAreas(dial.face.takeDirty());
              QCoreApplication::processEvents();
          }));

    print(out, "Lights on/off, face redrawn", ratio, time(kLightsIterations, [&] {
              toggleBacklight(dial.face);
              dial.face.takeDirty();
              widget.repaint();
          }));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool child = args.contains(QLatin1String(kChildFlag));
    int iterations = kDefaultIterations;
    if (args.size() > 1 && args.at(1) != QLatin1String(kChildFlag))
        iterations = std::max(1, args.at(1).toInt());

    run(iterations);

    if (!child) {
        QProcess twice;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        twice.setProcessEnvironment(env);
        twice.setProcessChannelMode(QProcess::ForwardedChannels);
        twice.start(QCoreApplication::applicationFilePath(),
                    {QString::number(iterations), QLatin1String(kChildFlag)});
        twice.waitForFinished(-1);
        return twice.exitCode();
    }
    return 0;
}

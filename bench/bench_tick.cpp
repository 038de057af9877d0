// What one tick costs once the radio's answer is in: decoding, the readout's
// text, pointer, notes, markers and the list of what changed, and then the
// repaint of just that on the dial, over an operator's tour of the bands.
// Prints the figures; the tick has 100 ms, and should use well under 1 of it.

#include "bandrows.h"
#include "dial.h"
#include "dialwidget.h"
#include "face.h"
#include "markers.h"
#include "radiostatus.h"
#include "readout.h"
#include "statusrecord.h"

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 5;              // tours of all ten rows
constexpr int kTicksPerRow = 400;       // 40 s on each row
constexpr int kTicksPerRetune = 4;      // the operator tunes, then listens a while
constexpr int kModeSwitchTick = 250;    // from CW at the bottom of a band to phone above
constexpr std::uint8_t kModeCwByte = 2;
constexpr std::uint8_t kModeUsbByte = 1;
const QChar kDecimalPoint = QLatin1Char('.');

// Up each band from its bottom edge, CW first and then phone, in steps that
// cross the segments and most of the band-plan notes.
std::vector<QByteArray> tourOfTheBands()
{
    std::vector<QByteArray> replies;
    for (int round = 0; round < kRounds; ++round) {
        for (const BandRow &row : kBandRows) {
            const double step = (row.endMHz - row.startMHz) / (kTicksPerRow / kTicksPerRetune);
            for (int tick = 0; tick < kTicksPerRow; ++tick) {
                const double f = row.startMHz + step * (tick / kTicksPerRetune);
                replies.push_back(statusRecord(row.bandCode, frequencyField(f),
                                               tick < kModeSwitchTick ? kModeCwByte : kModeUsbByte));
            }
        }
    }
    return replies;
}

struct Figures
{
    double median = 0;
    double p95 = 0;
    double max = 0;
};

Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[size_t(q * double(ms.size() - 1))]; };
    return {at(0.5), at(0.95), ms.back()};
}

void print(const char *what, const Figures &f, size_t ticks)
{
    std::printf("%-34s median %.4f ms   p95 %.4f ms   max %.4f ms   (%zu ticks)\n", what, f.median,
                f.p95, f.max, ticks);
}

// Counts the frame's paint events, to show the repaints really happened.
class PaintCounter final : public QObject
{
public:
    using QObject::QObject;
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What the main window's tick does once the answer is in, up to the repaint;
// returns the readout's length so that none of it can be optimised away.
qsizetype tickAfterTheAnswer(Dial &dial, MarkerMemory &memory, const QByteArray &bytes)
{
    const RadioStatus status = decodeStatus(bytes);
    const qsizetype readout = readoutText(status.frequencyMHz, kDecimalPoint).size();
    applyStatus(dial, memory, status);
    return readout;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const std::vector<QByteArray> replies = tourOfTheBands();

    // The tick's own work, with no widget.
    {
        Dial dial = makeDial();
        layoutDial(dial.face);
        MarkerMemory memory;
        resetMarkers(dial, memory);
        dial.face.takeDirty();

        std::vector<double> ms;
        ms.reserve(replies.size());
        qsizetype sink = 0;
        for (const QByteArray &bytes : replies) {
            const Clock::time_point start = Clock::now();
            sink += tickAfterTheAnswer(dial, memory, bytes);
            sink += qsizetype(dial.face.takeDirty().size());
            ms.push_back(msSince(start));
        }
        print("tick, no repaint", figures(ms), ms.size());
        if (sink < 0)
            std::puts("");  // keeps the work from being optimised away
    }

    // The same with the repaint of what changed, as the main window does it.
    {
        Dial dial = makeDial();
        layoutDial(dial.face);
        MarkerMemory memory;
        resetMarkers(dial, memory);
        DialWidget frame(dial.face);
        frame.show();
        QApplication::processEvents();  // the first paint builds the cached face
        dial.face.takeDirty();
        PaintCounter counter;
        frame.installEventFilter(&counter);

        qsizetype sink = 0;
        std::vector<double> all;
        std::vector<double> changed;  // ticks that repainted something
        all.reserve(replies.size());
        for (const QByteArray &bytes : replies) {
            const Clock::time_point start = Clock::now();
            sink += tickAfterTheAnswer(dial, memory, bytes);
            const std::vector<QRectF> dirty = dial.face.takeDirty();
            frame.repaintAreas(dirty);
            QApplication::processEvents();
            const double ms = msSince(start);
            all.push_back(ms);
            if (!dirty.empty())
                changed.push_back(ms);
        }
        print("tick with repaint", figures(all), all.size());
        print("tick with repaint, dial changed", figures(changed), changed.size());
        std::printf("%-34s %d\n", "paint events", counter.paints);
        if (sink < 0)
            std::puts("");
    }

    // The licence check the tick adds when the operator has chosen a class:
    // the signal of the mode, and whether all of it lies inside the class's
    // privileges, over the same tour (CW, then USB up each band). In
    // microseconds: it must cost a few at most.
    {
        const LicencePlan &plan = usPlan();
        const int general = plan.classIndex(u"general");
        std::vector<double> us;
        us.reserve(replies.size());
        int outside = 0;
        for (const QByteArray &bytes : replies) {
            const RadioStatus status = decodeStatus(bytes);
            const Clock::time_point start = Clock::now();
            const PrivilegeVerdict verdict = judgePrivileges(plan, general, status);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            outside += verdict.kind == PrivilegeVerdict::Kind::Outside;
        }
        const Figures f = figures(us);
        std::printf("%-34s median %.2f us   p95 %.2f us   max %.2f us   (%zu ticks, %d outside)\n",
                    "licence check, General", f.median, f.p95, f.max, us.size(), outside);
    }

#ifdef NDEBUG
    std::puts("(optimised build)");
#else
    std::puts("(debug build: an optimised one is faster)");
#endif
    return 0;
}

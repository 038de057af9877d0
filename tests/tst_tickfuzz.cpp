// A million status replies, most of them nonsense, through the whole tick
// after the poll (the readout's text and the window's own applyStatus):
// whatever the radio (or line noise) sends, the tick completes and leaves the
// dial in a state that makes sense.

#include "bandrows.h"
#include "dial.h"
#include "markers.h"
#include "pointer.h"
#include "readout.h"
#include "radiostatus.h"
#include "statusrecord.h"

#include <QRandomGenerator>
#include <QTest>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr int kReplies = 1'000'000;
constexpr quint32 kSeed = 0x1000D;  // fixed, so a failure can be replayed
constexpr int kShortestReply = kReplyLength;
constexpr int kLongestReply = 40;    // with bytes left over from a late answer

constexpr int kBandPlanNotes = 49;
constexpr int kPointerHeight = 480;  // twips

constexpr quint32 kFractionsPerStep = 256;  // reply bytes 1-4 count 1/256ths of 10 Hz
constexpr double kStepsPerMHz = 100000.0;

// Makes the replies: a third pure noise, a third a real band code with a
// frequency somewhere on a row (so the pointer, notes and markers all move),
// and a third the 160 m or 80 m code with any frequency at all, which pushes
// the pointer far past the 16 bits the memory keeps.
class ReplyMaker
{
public:
    explicit ReplyMaker(quint32 seed) : m_random(seed) {}

    QByteArray next()
    {
        QByteArray bytes(m_random.bounded(kShortestReply, kLongestReply + 1), '\0');
        for (char &b : bytes)
            b = char(m_random.bounded(256));

        switch (m_random.bounded(3)) {
        case 0:
            break;
        case 1: {
            const BandRow &row = kBandRows[m_random.bounded(int(kBandRows.size()))];
            // Random top bits: the radio's band code is the low six.
            bytes[0] = char((m_random.bounded(4) << 6) | row.bandCode);
            const double mhz = row.startMHz + m_random.generateDouble() * (row.endMHz - row.startMHz);
            setFrequencyField(bytes, quint32(mhz * kStepsPerMHz * kFractionsPerStep) + m_random.bounded(2));
            break;
        }
        case 2:
            bytes[0] = char(m_random.bounded(2) ? 4 : 8);
            setFrequencyField(bytes, m_random.generate());
            break;
        }
        return bytes;
    }

private:
    QRandomGenerator m_random;
};

// The notes are the labels the ticks switch.
std::vector<int> noteIndices(const DialFace &dial)
{
    std::vector<int> notes;
    for (int i = 0; i < int(dial.elements().size()); ++i) {
        const DialElement &e = dial.element(i);
        if (e.kind == DialElement::Kind::Label && e.live)
            notes.push_back(i);
    }
    return notes;
}

} // namespace

class TestTickFuzz : public QObject
{
    Q_OBJECT

private slots:
    void randomRepliesKeepTheDialSane();
};

void TestTickFuzz::randomRepliesKeepTheDialSane()
{
    Dial program = makeDial();
    const DialFace &dial = program.face;
    MarkerMemory memory;
    resetMarkers(program, memory);
    const std::vector<int> notes = noteIndices(dial);
    QCOMPARE(int(notes.size()), kBandPlanNotes);
    const int pointer = dial.indexOf(kPointerName);
    QVERIFY2(pointer >= 0, "no pointer in the dial");

    ReplyMaker replies(kSeed);
    int rowsSeen = 0;
    int outOf16Bits = 0;
    for (int n = 0; n < kReplies; ++n) {
        const QByteArray reply = replies.next();
        const RadioStatus status = decodeStatus(reply);
        const QString readout = readoutText(status.frequencyMHz, QLatin1Char('.'));
        applyStatus(program, memory, status);
        program.face.takeDirty();

        const auto fail = [&](const char *what) {
            // Kept as bytes until QFAIL has copied them.
            return QStringLiteral("reply %1 (%2): %3")
                .arg(QString::number(n), QString::fromLatin1(reply.toHex(' ')), QLatin1String(what))
                .toLocal8Bit();
        };

        // Never cut: at least the padded width, and the value reads back.
        if (readout.size() < (status.frequencyMHz < 10 ? 7 : 8)
            || std::abs(readout.toDouble() - status.frequencyMHz) > 1e-9)
            QFAIL(fail("the readout does not show the frequency").constData());

        int shown = 0;
        for (int i : notes)
            shown += dial.element(i).visible ? 1 : 0;
        if (shown > 1)
            QFAIL(fail("more than one note shown").constData());

        if (memory.lastBandCode != status.bandCode || memory.lastMode != status.modeClass)
            QFAIL(fail("the memory does not hold this tick").constData());

        const DialElement &line = dial.element(pointer);
        if (!(line.x1 == line.x2) || line.y2 - line.y1 != kPointerHeight
            || int(line.y1 - pointerTop(0)) % kRowPitch != 0 || line.y1 < pointerTop(0)
            || line.y1 > pointerTop(int(kBandRows.size()) - 1))
            QFAIL(fail("the pointer is not a vertical line on a row").constData());

        // Nearest whole twip inside the range, or the end of the range.
        const double x = line.x1;
        const double kept = memory.lastPointerX;
        const bool inRange = x >= std::numeric_limits<std::int16_t>::min() - 0.5
            && x <= std::numeric_limits<std::int16_t>::max() + 0.5;
        if (inRange ? std::abs(kept - x) > 0.5 : kept != (x > 0 ? 32767 : -32768))
            QFAIL(fail("the memory keeps another x than the pointer's").constData());
        outOf16Bits += inRange ? 0 : 1;

        // The pointer hides the marker it stands on, and nothing shows it again
        // in the same tick unless the band code names another row than the
        // frequency does: then the marker dropped for the band code just left
        // may be the very one under the pointer.
        const std::optional<int> row = pointerPlace(status).row;
        rowsSeen += row ? 1 : 0;
        const std::optional<BandRow> ownRow = rowByBandCode(status.bandCode);
        if (row && ownRow && ownRow->index == *row) {
            const BandRow &r = kBandRows[size_t(*row)];
            const char *current = status.modeClass == kModeCw ? r.cwMarker : r.otherMarker;
            if (dial.element(QString::fromLatin1(current)).visible)
                QFAIL(fail("the marker under the pointer is shown").constData());
        }
    }

    // The mix did reach what it is meant to reach.
    QVERIFY(rowsSeen > kReplies / 2);
    QVERIFY(outOf16Bits > kReplies / 10);
}

QTEST_GUILESS_MAIN(TestTickFuzz)
#include "tst_tickfuzz.moc"

// The radio link: decoding the status record and the bounded wait for it.
#include "pollstatus.h"
#include "rigctldsource.h"
#include "radiostatus.h"
#include "fakelink.h"
#include "serialpollsource.h"
#include "statusrecord.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QByteArray k14_25 = statusRecord(QByteArray::fromHex("1115BE6800"), 0x01);

using Clock = SerialLink::Clock;

// A radio on a FakeLink at the real line rate: each request it receives is
// answered after the request's own five bytes and the radio's delay, one byte
// per byte time, with a record whose frequency counts the requests, so that
// every answer can be told from every other. One answer (the faulty one) can
// be cut, lengthened or delayed, and noise can be put on the line.
class ScriptedRadio
{
public:
    static constexpr auto kDelay = 5ms;

    explicit ScriptedRadio(FakeLink &link) : m_link(link)
    {
        link.onWrite = [this](Clock::time_point at) { answer(at); };
        link.flagsAnswer.reset();  // this radio answers them itself
    }

    static QByteArray recordFor(int request)
    {
        return statusRecord(17, frequencyField(14.0 + 0.001 * request), 1);
    }

    int faultyRequest = -1;
    int keep = kReplyLength;          // bytes of the faulty answer sent
    int extra = 0;                    // bytes sent after it
    std::chrono::microseconds late{}; // added to its delay
    int pauseAfter = 0;               // bytes of it sent before a pause (0: none)
    std::chrono::microseconds pause{};
    // The radio reads no request before this: those written earlier wait on
    // the line and are all answered then, back to back.
    Clock::time_point deafUntil{};
    // A USB serial adapter between the radio and the port: it hands bytes on
    // only when its latency timer runs out, every so often (0: the bytes come
    // as they cross the line).
    std::chrono::microseconds adapterLatency{};
    int requests = 0;               // status requests
    Clock::time_point faultEnds{};  // when the last byte of the fault is in

    // The transmitter, for a poll that asks for it: the status flags (split,
    // transmitting) and the VFO data (VFO A as the newest status record, VFO
    // B at 14.160 MHz USB).
    bool split = false;
    bool transmitting = false;
    bool answersFlags = true;  // false: a request for them is never answered
    int flagRequests = 0;
    int vfoRequests = 0;
    // One answer of these (the n-th request for them, counted together) can
    // be cut, lengthened, delayed, paused or led by noise.
    int faultyExtra = -1;
    int extraKeep = -1;  // bytes of it sent (-1: all)
    int extraMore = 0;   // bytes after it
    std::chrono::microseconds extraLate{};
    int extraPauseAfter = 0;
    std::chrono::microseconds extraPause{};
    int extraNoiseBefore = 0;  // bytes of noise on the line just before it
    static QByteArray vfoB() { return statusRecord(17, frequencyField(14.16), 1); }
    // Every answer the same record (the first), as a radio nobody tunes.
    bool steady = false;

    // Bytes nobody asked for, on the line at a time.
    void noise(Clock::time_point at, int count)
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += char(0xA5 ^ (i * 37));
        put(at, bytes);
        faultEnds = std::max(faultEnds, m_lineFree);
    }

    static void answerFor(ScriptedRadio &radio, Clock::time_point at) { radio.answer(at); }
    // When the last byte sent so far is in.
    Clock::time_point lineFree() const { return m_lineFree; }

private:
    void answer(Clock::time_point at)
    {
        const QByteArray request5 = m_link.written.right(kCommandLength);
        if (request5 == kFlagsRequest || request5 == kVfoDataRequest) {
            answerExtra(at, request5 == kFlagsRequest);
            return;
        }
        const int request = requests++;
        QByteArray bytes = recordFor(steady ? 0 : request);
        auto start = std::max(at + 5 * kByteTime, deafUntil) + kDelay;
        if (request == faultyRequest) {
            bytes = bytes.left(keep) + QByteArray(extra, char(0xEE));
            putFaulty(start + late, bytes, pauseAfter, pause);
            return;
        }
        put(start, bytes);
    }

    void answerExtra(Clock::time_point at, bool flags)
    {
        const int extra = flagRequests + vfoRequests;
        (flags ? flagRequests : vfoRequests) += 1;
        if (flags && !answersFlags)
            return;
        QByteArray bytes = flags ? QByteArray(1, char((split ? 0x01 : 0) | (transmitting ? 0x80 : 0)))
                                       + QByteArray(kFlagsLength - 1, '\0')
                                 : recordFor(steady ? 0 : std::max(requests - 1, 0)) + vfoB();
        auto start = at + 5 * kByteTime + kDelay;
        if (extra != faultyExtra) {
            put(start, bytes);
            return;
        }
        if (extraNoiseBefore > 0)
            noise(start - kByteTime, extraNoiseBefore);
        if (extraKeep >= 0)
            bytes = bytes.left(extraKeep);
        bytes += QByteArray(extraMore, char(0xEE));
        putFaulty(start + extraLate, bytes, extraPauseAfter, extraPause);
    }

    // A faulty answer, paced: when pauseAfter is set, that many bytes, then
    // nothing for `pause`, then the rest.
    void putFaulty(Clock::time_point start, const QByteArray &bytes, int pauseAfter, std::chrono::microseconds pause)
    {
        if (pauseAfter > 0) {
            // The line carries nothing else meanwhile: what is sent later waits behind the rest.
            put(start, bytes.left(pauseAfter));
            put(m_lineFree + pause, bytes.mid(pauseAfter));
        } else {
            put(start, bytes);
        }
        faultEnds = std::max(faultEnds, m_lineFree);
    }

    // Paced bytes, behind whatever the line is still busy with.
    void put(Clock::time_point start, const QByteArray &bytes)
    {
        start = std::max(start, m_lineFree);
        for (int i = 0; i < bytes.size(); ++i) {
            const auto due = start + (i + 1) * kByteTime;
            auto handedOn = due;
            if (adapterLatency.count() > 0) {
                const auto since = due - Clock::time_point{};
                handedOn = Clock::time_point{} + ((since + adapterLatency - Clock::duration(1)) / adapterLatency)
                        * adapterLatency;
            }
            auto &arrivals = m_link.timedArrivals;
            auto it = std::upper_bound(arrivals.begin(), arrivals.end(), handedOn,
                                       [](Clock::time_point t, const auto &a) { return t < a.first; });
            arrivals.insert(it, {handedOn, bytes.mid(i, 1)});
            m_lineFree = due;
        }
    }

    FakeLink &m_link;
    Clock::time_point m_lineFree{};
};

// Ticks of 100 ms, one poll each, as the window runs them: a poll that runs
// past the next tick delays it. Returns what each tick showed afterwards (the
// frequency of the last answer decoded) and whether that tick wrote a request.
struct Tick
{
    double shownMHz = 0;
    int newestRequest = -1;  // the last request written by the end of the tick
    std::optional<double> readMHz;  // what this tick's poll read, if anything
};

std::vector<Tick> runTicks(FakeLink &link, ScriptedRadio &radio, int count,
                           const std::function<void(int tick, Clock::time_point start)> &before = {})
{
    std::vector<Tick> ticks;
    double shown = 0;
    for (int i = 0; i < count; ++i) {
        const auto tickTime = Clock::time_point{} + i * 100ms;
        link.clock = std::max(link.clock, tickTime);
        if (before)
            before(i, link.clock);
        const auto status = pollStatus(link);
        if (status)
            shown = status->frequencyMHz;
        ticks.push_back({shown, radio.requests - 1,
                         status ? std::optional<double>(status->frequencyMHz) : std::nullopt});
    }
    return ticks;
}

// How many ticks after the faulty one the display needed to show the radio's
// newest state again and keep showing it: the answer to the tick's own
// request, or to the one before when the tick took a late answer.
int ticksUntilTrue(const std::vector<Tick> &ticks, int faultTick)
{
    int lastWrong = faultTick - 1;
    for (int i = faultTick; i < int(ticks.size()); ++i) {
        bool isTrue = false;
        for (int r : {ticks[size_t(i)].newestRequest, ticks[size_t(i)].newestRequest - 1}) {
            const RadioStatus expected = decodeStatus(ScriptedRadio::recordFor(std::max(r, 0)));
            isTrue = isTrue || ticks[size_t(i)].shownMHz == expected.frequencyMHz;
        }
        if (!isTrue)
            lastWrong = i;
    }
    return lastWrong - faultTick + 1;
}

} // namespace

class TestRadio : public QObject
{
    Q_OBJECT

private slots:
    void decodesStatus_data();
    void decodesStatus();
    void decodesTheMode_data();
    void decodesTheMode();
    void decodesOnlyTheFirstRecord();
    void decodesTheTransmitter_data();
    void decodesTheTransmitter();
    void rigctldModeNames_data();
    void rigctldModeNames();

    void pollWritesTheStatusRequest();
    void pollTakesTheAnswerAtItsQuery_data();
    void pollTakesTheAnswerAtItsQuery();
    void lateAnswerIsTakenByTheNextPoll();
    void silentRadioSpansTheWholeBound();
    void sleepsThroughSlotsWithoutArrivals();

    void dialIsTrueAgainSoonAfterAFault_data();
    void dialIsTrueAgainSoonAfterAFault();
    void answerSplitAtEveryOffsetAcrossTheBound_data();
    void answerSplitAtEveryOffsetAcrossTheBound();
    void floodIsDroppedWithoutHoldingMoreThanTheBuffer();
    void recordSplitByAPauseIsNeverReadFromTheWrongByte_data();
    void recordSplitByAPauseIsNeverReadFromTheWrongByte();
    void restOfARecordLostIsGivenUpAfterAQuietLine_data();
    void restOfARecordLostIsGivenUpAfterAQuietLine();
    void pollReadsOnlyRecordsTheRadioCanSend_data();
    void pollReadsOnlyRecordsTheRadioCanSend();
    void recordThatFailsItsChecksIsAFramingFault();
    void sourceGivesOnlyWhatTheRadioCanTune_data();
    void sourceGivesOnlyWhatTheRadioCanTune();
    void transmitterIsReadBesideTheStatus();
    void transmitterAnswerFaultsNeverShowAFalseTransmitter_data();
    void transmitterAnswerFaultsNeverShowAFalseTransmitter();
    void radioThatStopsReadingNeverShowsTwoAnswersAsOne_data();
    void radioThatStopsReadingNeverShowsTwoAnswersAsOne();
};

void TestRadio::decodesStatus_data()
{
    QTest::addColumn<QByteArray>("head");     // bytes 0..4
    QTest::addColumn<int>("byte7");
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<double>("frequencyMHz");
    QTest::addColumn<QString>("modeClass");

    QTest::newRow("14.25 MHz") << QByteArray::fromHex("1115BE6800") << 0x01 << 17 << 14.25 << "not cw";
    QTest::newRow("14.250005 MHz") << QByteArray::fromHex("1115BE6880") << 0x01 << 17 << 14.250005 << "not cw";
    QTest::newRow("7.10106 MHz") << QByteArray::fromHex("0B0AD5DA00") << 0x02 << 11 << 7.10106 << "cw";
    QTest::newRow("18 MHz exactly") << QByteArray::fromHex("141B774000") << 0x00 << 20 << 18.0 << "not cw";
    QTest::newRow("band byte 0x44") << QByteArray::fromHex("4415BE6800") << 0x02 << 4 << 14.25 << "cw";
    QTest::newRow("band byte 0x04") << QByteArray::fromHex("0415BE6800") << 0x02 << 4 << 14.25 << "cw";
    QTest::newRow("band byte 0xFF") << QByteArray::fromHex("FF15BE6800") << 0x02 << 63 << 14.25 << "cw";
    QTest::newRow("mode 0x0A") << QByteArray::fromHex("1115BE6800") << 0x0A << 17 << 14.25 << "cw";
    QTest::newRow("mode 0xFA") << QByteArray::fromHex("1115BE6800") << 0xFA << 17 << 14.25 << "cw";
    QTest::newRow("mode 0x00") << QByteArray::fromHex("1115BE6800") << 0x00 << 17 << 14.25 << "not cw";
    QTest::newRow("mode 0x03") << QByteArray::fromHex("1115BE6800") << 0x03 << 17 << 14.25 << "not cw";
    QTest::newRow("all zero") << QByteArray::fromHex("0000000000") << 0x00 << 0 << 0.0 << "not cw";
    QTest::newRow("all ones") << QByteArray::fromHex("FFFFFFFFFF") << 0xFF << 63
                              << (4294967295.0 / 256.0) / 100000.0 << "not cw";
}

void TestRadio::decodesStatus()
{
    QFETCH(QByteArray, head);
    QFETCH(int, byte7);
    QFETCH(int, bandCode);
    QFETCH(double, frequencyMHz);
    QFETCH(QString, modeClass);

    const RadioStatus status = decodeStatus(statusRecord(head, quint8(byte7)));
    QCOMPARE(int(status.bandCode), bandCode);
    // Exact: the notes compare against the decimal value of whole 10 Hz steps.
    QCOMPARE(status.frequencyMHz, frequencyMHz);
    QCOMPARE(status.modeClass, modeClass);
}

// Byte 7's low three bits, as Hamlib's FT-1000D driver names them.
void TestRadio::decodesTheMode_data()
{
    QTest::addColumn<int>("byte7");
    QTest::addColumn<QString>("mode");
    QTest::newRow("0x00") << 0x00 << "LSB";
    QTest::newRow("0x01") << 0x01 << "USB";
    QTest::newRow("0x02") << 0x02 << "CW";
    QTest::newRow("0x03") << 0x03 << "AM";
    QTest::newRow("0x04") << 0x04 << "FM";
    QTest::newRow("0x05") << 0x05 << "RTTY";
    QTest::newRow("0x06") << 0x06 << "PKT";
    QTest::newRow("0x07, no mode") << 0x07 << "unknown";
    QTest::newRow("0x0A, the top bits set") << 0x0A << "CW";
    QTest::newRow("0xFD") << 0xFD << "RTTY";
}

void TestRadio::decodesTheMode()
{
    QFETCH(int, byte7);
    QFETCH(QString, mode);
    const RadioStatus status = decodeStatus(statusRecord(QByteArray::fromHex("1115BE6800"), quint8(byte7)));
    QCOMPARE(status.mode, mode);
    QVERIFY(!status.passbandHz);
}

void TestRadio::rigctldModeNames_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("mode");
    for (const char *name : {"USB", "LSB", "CW", "CWR", "RTTY", "RTTYR", "AM", "FM", "PKTUSB",
                             "PKTLSB", "FM-D", "AM-D", "ECSSUSB", "FAX"})
        QTest::newRow(name) << QByteArray(name) << QString::fromLatin1(name);
    QTest::newRow("lower case") << QByteArray("usb") << "unknown";
    QTest::newRow("a name Hamlib has not") << QByteArray("SSB") << "unknown";
    QTest::newRow("empty") << QByteArray() << "unknown";
}

void TestRadio::rigctldModeNames()
{
    QFETCH(QByteArray, sent);
    QFETCH(QString, mode);
    QCOMPARE(rigctldModeName(sent), mode);
}

void TestRadio::decodesOnlyTheFirstRecord()
{
    const QByteArray first = statusRecord(QByteArray::fromHex("0B0AD5DA00"), 0x02);
    const QByteArray second = statusRecord(QByteArray::fromHex("1115BE6800"), 0x01);
    const RadioStatus status = decodeStatus(first + second.left(9));
    QCOMPARE(int(status.bandCode), 11);
    QCOMPARE(status.frequencyMHz, 7.10106);
    QCOMPARE(status.modeClass, kModeCw);
}

void TestRadio::pollWritesTheStatusRequest()
{
    FakeLink link;
    link.arrivalAtQuery[1] = k14_25;
    QVERIFY(pollStatus(link).has_value());
    QCOMPARE(link.written, QByteArray::fromHex("0000000210"));
}

void TestRadio::pollTakesTheAnswerAtItsQuery_data()
{
    QTest::addColumn<int>("arrivalQuery");
    QTest::addColumn<bool>("answered");

    QTest::newRow("query 1") << 1 << true;
    QTest::newRow("query 2") << 2 << true;
    QTest::newRow("query 7407 (37 ms)") << 7407 << true;
    QTest::newRow("query 19999") << 19999 << true;
    QTest::newRow("query 20000") << 20000 << false;  // the bound gives up at 20,000, not 20,001
    QTest::newRow("query 20001") << 20001 << false;
}

void TestRadio::pollTakesTheAnswerAtItsQuery()
{
    QFETCH(int, arrivalQuery);
    QFETCH(bool, answered);

    FakeLink link;
    link.arrivalAtQuery[arrivalQuery] = k14_25;
    const PollOutcome outcome = pollStatusCounted(link);

    QCOMPARE(outcome.status.has_value(), answered);
    if (answered) {
        QCOMPARE(link.queriesSinceWrite, arrivalQuery);
        QCOMPARE(outcome.queries, arrivalQuery);
        QCOMPARE(outcome.status->frequencyMHz, 14.25);
        QVERIFY(link.buffer.isEmpty());
    } else {
        // Every slot of the bound was queried once, and nothing was taken.
        QCOMPARE(link.queriesSinceWrite, std::min(arrivalQuery, kQueryBound + 1));
        QCOMPARE(link.takes, 0);
    }
}

void TestRadio::lateAnswerIsTakenByTheNextPoll()
{
    FakeLink link;
    // The answer completes at the 20,000th query: too late for this poll...
    link.arrivalAtQuery[kQueryBound] = k14_25;
    QVERIFY(!pollStatus(link).has_value());
    QCOMPARE(link.buffer, k14_25);
    QCOMPARE(link.poll.answersOwed, 1);

    // ...and the next poll takes it once the line is quiet, without asking
    // again: a second answer would only come in behind it.
    const PollOutcome outcome = pollStatusCounted(link);
    QVERIFY(outcome.status.has_value());
    QCOMPARE(outcome.status->frequencyMHz, 14.25);
    QCOMPARE(outcome.status->modeClass, kModeNotCw);
    QCOMPARE(link.writes, 1);
    QVERIFY(link.buffer.isEmpty());
    QCOMPARE(link.poll.answersOwed, 0);

    // The poll after that asks as usual.
    link.arrivalAtQuery[1] = statusRecord(QByteArray::fromHex("0B0AD5DA00"), 0x02);
    const PollOutcome third = pollStatusCounted(link);
    QCOMPARE(link.writes, 2);
    QVERIFY(third.status.has_value());
    QCOMPARE(third.status->frequencyMHz, 7.10106);
}

void TestRadio::silentRadioSpansTheWholeBound()
{
    FakeLink link;
    link.arrivalAtQuery[1] = k14_25.left(15);  // a partial answer is not an answer
    QVERIFY(!pollStatus(link).has_value());
    QCOMPARE(link.clock - SerialLink::Clock::time_point{}, kQuerySlot * kQueryBound);
    QCOMPARE(link.buffer.size(), 15);
}

void TestRadio::sleepsThroughSlotsWithoutArrivals()
{
    using namespace std::chrono_literals;
    FakeLink link;
    const auto start = link.clock;
    // An answer that trickles in byte by byte over 37 ms, as the line brings it.
    for (int i = 0; i < kReplyLength; ++i)
        link.timedArrivals.emplace_back(start + 5ms + i * 2292us, k14_25.mid(i, 1));

    const PollOutcome outcome = pollStatusCounted(link);
    QVERIFY(outcome.status.has_value());
    QCOMPARE(outcome.status->frequencyMHz, 14.25);
    // The counter stands at the slot of the 16th byte...
    const auto last = 5ms + (kReplyLength - 1) * 2292us;
    QCOMPARE(outcome.queries, int(last / kQuerySlot) + 1);
    // ...but the wait slept between arrivals instead of querying every slot.
    QVERIFY2(link.queriesSinceWrite <= kReplyLength + 1,
             qPrintable(QString::number(link.queriesSinceWrite)));
}

void TestRadio::dialIsTrueAgainSoonAfterAFault_data()
{
    QTest::addColumn<int>("keep");       // bytes of the faulty answer sent
    QTest::addColumn<int>("extra");      // bytes after it
    QTest::addColumn<int>("lateMs");     // added to its delay
    QTest::addColumn<int>("noiseBytes"); // unasked bytes in the faulty tick
    QTest::addColumn<int>("noiseAtMs");  // when, after the tick began

    QTest::newRow("one byte lost (15 of 16)") << 15 << 0 << 0 << 0 << 0;
    QTest::newRow("partial 10") << 10 << 0 << 0 << 0 << 0;
    QTest::newRow("partial 1") << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("one extra byte") << 16 << 1 << 0 << 0 << 0;
    QTest::newRow("extra 4") << 16 << 4 << 0 << 0 << 0;
    QTest::newRow("extra 16") << 16 << 16 << 0 << 0 << 0;
    QTest::newRow("extra 40") << 16 << 40 << 0 << 0 << 0;
    QTest::newRow("10 of 16, then 20 stray") << 10 << 20 << 0 << 0 << 0;
    QTest::newRow("late 60 ms (across the bound)") << 16 << 0 << 60 << 0 << 0;
    QTest::newRow("late 150 ms (after the bound)") << 16 << 0 << 150 << 0 << 0;
    QTest::newRow("late 400 ms") << 16 << 0 << 400 << 0 << 0;
    QTest::newRow("burst 1 before the answer") << 16 << 0 << 0 << 1 << 2;
    QTest::newRow("burst 10 inside the answer") << 16 << 0 << 0 << 10 << 25;
    QTest::newRow("burst 10 after the answer") << 16 << 0 << 0 << 10 << 70;
    QTest::newRow("burst 200") << 16 << 0 << 0 << 200 << 60;
}

void TestRadio::dialIsTrueAgainSoonAfterAFault()
{
    QFETCH(int, keep);
    QFETCH(int, extra);
    QFETCH(int, lateMs);
    QFETCH(int, noiseBytes);
    QFETCH(int, noiseAtMs);

    constexpr int kFaultTick = 3;
    constexpr int kMostTicks = 3;
    FakeLink link;
    ScriptedRadio radio(link);
    radio.faultyRequest = kFaultTick;
    radio.keep = keep;
    radio.extra = extra;
    radio.late = std::chrono::milliseconds(lateMs);
    const auto ticks = runTicks(link, radio, 16, [&](int tick, Clock::time_point start) {
        if (tick == kFaultTick && noiseBytes > 0)
            radio.noise(start + std::chrono::milliseconds(noiseAtMs), noiseBytes);
    });
    for (int i = 0; i < kFaultTick; ++i)
        QCOMPARE(ticks[size_t(i)].shownMHz, decodeStatus(ScriptedRadio::recordFor(i)).frequencyMHz);
    // Counted from the tick in which the fault is over: the radio's answer
    // is in however late, or the noise has passed, or, for an answer that
    // lost bytes, the line has been quiet long enough behind it for the poll
    // to give its rest up.
    const auto over = radio.faultEnds + (keep < kReplyLength ? kRestOfRecordPatience : Clock::duration{});
    const int faultOver = std::max<int>(kFaultTick, int((over - Clock::time_point{}) / 100ms));
    const int needed = ticksUntilTrue(ticks, faultOver);
    QVERIFY2(needed <= kMostTicks, qPrintable(QStringLiteral("true again only after %1 ticks").arg(needed)));
    // And it stays in step: the last ticks show the answers to their own requests.
    QCOMPARE(ticks.back().shownMHz,
             decodeStatus(ScriptedRadio::recordFor(ticks.back().newestRequest)).frequencyMHz);
    QVERIFY(link.buffer.size() <= SerialLink::kReceiveBufferSize);
}

void TestRadio::answerSplitAtEveryOffsetAcrossTheBound_data()
{
    QTest::addColumn<int>("before");  // bytes of the answer in before query 20,000
    for (int before = 0; before <= kReplyLength; ++before)
        QTest::addRow("%d before the bound", before) << before;
}

void TestRadio::answerSplitAtEveryOffsetAcrossTheBound()
{
    QFETCH(int, before);
    FakeLink link;
    ScriptedRadio radio(link);
    // The first answer is late by just so much that its first `before` bytes
    // are in before the bound ends and the rest after.
    radio.faultyRequest = 0;
    const auto bound = kQuerySlot * kQueryBound;
    const auto onTime = 5 * kByteTime + ScriptedRadio::kDelay;
    radio.late = std::chrono::duration_cast<std::chrono::microseconds>(
        bound - onTime - before * kByteTime - kQuerySlot / 2);

    QVERIFY(!pollStatus(link).has_value());
    QCOMPARE(link.buffer.size() + link.outside.size(), qsizetype(before));
    // The next tick still decodes that answer, whole; the one after is in step.
    link.clock = std::max(link.clock, Clock::time_point{} + 100ms);
    const auto second = pollStatus(link);
    QVERIFY(second.has_value());
    QCOMPARE(second->frequencyMHz, decodeStatus(ScriptedRadio::recordFor(0)).frequencyMHz);
    for (int tick = 2; tick < 5; ++tick) {
        link.clock = std::max(link.clock, Clock::time_point{} + tick * 100ms);
        const auto status = pollStatus(link);
        QVERIFY(status.has_value());
        QCOMPARE(status->frequencyMHz,
                 decodeStatus(ScriptedRadio::recordFor(radio.requests - 1)).frequencyMHz);
    }
}

void TestRadio::floodIsDroppedWithoutHoldingMoreThanTheBuffer()
{
    FakeLink link;
    ScriptedRadio radio(link);
    // A megabyte arrives at once between two ticks, as a USB adapter hands on a backlog.
    const auto ticks = runTicks(link, radio, 8, [&](int tick, Clock::time_point start) {
        if (tick == 2)
            link.timedArrivals.emplace_front(start, QByteArray(1 << 20, char(0x5A)));
        QVERIFY(link.buffer.size() <= SerialLink::kReceiveBufferSize);
    });
    QVERIFY(link.dropped >= (1 << 20));
    // Dropped in a few strokes, not a buffer at a time.
    QVERIFY2(link.discards <= 4, qPrintable(QString::number(link.discards)));
    QVERIFY(ticksUntilTrue(ticks, 2) <= 1);
}

void TestRadio::recordSplitByAPauseIsNeverReadFromTheWrongByte_data()
{
    QTest::addColumn<int>("pauseAfter");  // bytes of the answer in before the pause
    QTest::addColumn<int>("pauseMs");     // longer than the 100 ms wait
    QTest::addColumn<int>("adapterMs");   // a USB adapter's latency timer (0: none)
    for (const int after : {1, 6, 10, 15}) {
        for (const int pause : {150, 500, 900})
            QTest::addRow("%d bytes, %d ms, the rest", after, pause) << after << pause << 0;
    }
    // Longer than the patience: the poll gives the record up and asks again,
    // and the late rest comes back to back with the answer to that request.
    for (const int after : {1, 6, 10, 15}) {
        for (const int pause : {1050, 1500, 3000, 5000})
            QTest::addRow("%d bytes, %d ms, the rest", after, pause) << after << pause << 0;
    }
    // Through an adapter that hands bytes on every 16 ms (an FTDI's default
    // latency timer): the record cut in two arrives in chunks of up to seven bytes.
    for (const int after : {3, 9, 14}) {
        for (const int pause : {300, 1500, 5000})
            QTest::addRow("%d bytes, %d ms, the rest, in 16 ms chunks", after, pause) << after << pause << 16;
    }
}

// One answer comes in two parts with a pause longer than the wait between
// them, then the next answer whole: the poll must never read the first part's
// rest together with the head of the next answer as one record.
void TestRadio::recordSplitByAPauseIsNeverReadFromTheWrongByte()
{
    QFETCH(int, pauseAfter);
    QFETCH(int, pauseMs);
    QFETCH(int, adapterMs);
    constexpr int kSplitTick = 3;
    constexpr int kMostTicks = 3;
    FakeLink link;
    ScriptedRadio radio(link);
    radio.faultyRequest = kSplitTick;
    radio.pauseAfter = pauseAfter;
    radio.pause = std::chrono::milliseconds(pauseMs);
    radio.adapterLatency = std::chrono::milliseconds(adapterMs);
    const auto ticks = runTicks(link, radio, kSplitTick + pauseMs / 100 + 12);

    const double splitMHz = decodeStatus(ScriptedRadio::recordFor(kSplitTick)).frequencyMHz;
    int splitRead = 0;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        bool sent = false;
        for (int r = 0; r <= ticks[i].newestRequest; ++r)
            sent = sent || ticks[i].shownMHz == decodeStatus(ScriptedRadio::recordFor(r)).frequencyMHz;
        QVERIFY2(sent, qPrintable(QStringLiteral("tick %1 shows %2 MHz, a record the radio never sent")
                                      .arg(i).arg(ticks[i].shownMHz, 0, 'f', 10)));
        splitRead += ticks[i].readMHz == splitMHz ? 1 : 0;
    }
    const auto patience = int(kRestOfRecordPatience / 100ms);
    if (pauseMs < kRestOfRecordPatience.count()) {
        // The split answer's request is not answered by anything else: nothing
        // is asked while its rest is owed, and the record is read once, whole.
        QCOMPARE(ticks[kSplitTick + pauseMs / 100 - 1].newestRequest, kSplitTick);
        QCOMPARE(splitRead, 1);
    } else {
        // Nothing is asked before the line has been quiet for the patience...
        QCOMPARE(ticks[kSplitTick + patience - 1].newestRequest, kSplitTick);
        // ...then the radio is asked again, before the rest has come.
        QVERIFY(ticks[kSplitTick + patience + 2].newestRequest > kSplitTick);
        QVERIFY(splitRead <= 1);
    }
    // Once the rest is in, the display is true again soon and stays so.
    const int pauseOver = int((radio.faultEnds - Clock::time_point{}) / 100ms);
    const int needed = ticksUntilTrue(ticks, pauseOver);
    QVERIFY2(needed <= kMostTicks, qPrintable(QStringLiteral("true again only after %1 ticks").arg(needed)));
    QCOMPARE(ticks.back().shownMHz,
             decodeStatus(ScriptedRadio::recordFor(ticks.back().newestRequest)).frequencyMHz);
}

void TestRadio::restOfARecordLostIsGivenUpAfterAQuietLine_data()
{
    QTest::addColumn<int>("keep");       // bytes of the answer that come; the rest is lost
    QTest::addColumn<int>("adapterMs");  // a USB adapter's latency timer (0: none)
    QTest::newRow("1 of 16") << 1 << 0;
    QTest::newRow("10 of 16") << 10 << 0;
    QTest::newRow("15 of 16") << 15 << 0;
    QTest::newRow("10 of 16, in 16 ms chunks") << 10 << 16;
}

// A record that stops part-way and never goes on (a byte lost on the line)
// holds the requests back only until the line has been quiet for the patience.
void TestRadio::restOfARecordLostIsGivenUpAfterAQuietLine()
{
    QFETCH(int, keep);
    QFETCH(int, adapterMs);
    FakeLink link;
    ScriptedRadio radio(link);
    radio.faultyRequest = 2;
    radio.keep = keep;
    radio.adapterLatency = std::chrono::milliseconds(adapterMs);
    const int patienceTicks = int(kRestOfRecordPatience / 100ms);
    const auto ticks = runTicks(link, radio, 2 + patienceTicks + 4);
    // Nothing asked while the rest might still come (its head ended at 0.22-0.25 s)...
    QCOMPARE(ticks[size_t(2 + patienceTicks)].newestRequest, 2);
    // ...then asked afresh in the first tick after the quiet second, and in step again.
    QCOMPARE(ticks[size_t(3 + patienceTicks)].newestRequest, 3);
    QCOMPARE(ticks.back().shownMHz,
             decodeStatus(ScriptedRadio::recordFor(ticks.back().newestRequest)).frequencyMHz);
    QCOMPARE(ticks.back().newestRequest, 5);
}

// The record's own redundancy: a mode the radio has, a frequency it can tune,
// and inside an amateur band the band code the radio gives that band (the
// dial's band table: 160 m 4, 80 m 8, 40 m 11, 30 m 14, 20 m 17, 17 m 20,
// 15 m 22, 12 m 25, 10 m 27 below 29 MHz and 28 above). Outside every band
// the code is not checked: nothing says which one the radio sends there.
void TestRadio::pollReadsOnlyRecordsTheRadioCanSend_data()
{
    QTest::addColumn<double>("mhz");
    QTest::addColumn<int>("bandCode");
    QTest::addColumn<int>("byte7");
    QTest::addColumn<bool>("reading");

    QTest::newRow("14.25 MHz, code 17, USB") << 14.25 << 17 << 0x01 << true;
    QTest::newRow("14.25 MHz, code 17, PKT") << 14.25 << 17 << 0x06 << true;
    QTest::newRow("14.25 MHz, code 17, top bits of the mode byte set") << 14.25 << 17 << 0x82 << true;
    QTest::newRow("14.25 MHz, code 17, no mode (7)") << 14.25 << 17 << 0x07 << false;
    QTest::newRow("14.25 MHz, code 17, no mode (0xFF)") << 14.25 << 17 << 0xFF << false;
    QTest::newRow("14.25 MHz with 160 m's code 4") << 14.25 << 4 << 0x01 << false;
    QTest::newRow("14.25 MHz with code 0") << 14.25 << 0 << 0x01 << false;
    QTest::newRow("1.8 MHz, code 4, the band's lower end") << 1.8 << 4 << 0x00 << true;
    QTest::newRow("2.0 MHz, code 4, the band's upper end") << 2.0 << 4 << 0x00 << true;
    QTest::newRow("1.96608 MHz with code 0") << 1.96608 << 0 << 0x00 << false;
    QTest::newRow("3.6 MHz with code 0") << 3.6 << 0 << 0x00 << false;
    QTest::newRow("3.93216 MHz with code 0") << 3.93216 << 0 << 0x00 << false;
    QTest::newRow("7.03 MHz, code 11") << 7.03 << 11 << 0x02 << true;
    QTest::newRow("10.12 MHz, code 14") << 10.12 << 14 << 0x02 << true;
    QTest::newRow("18.1 MHz, code 20") << 18.1 << 20 << 0x01 << true;
    QTest::newRow("21.2 MHz, code 22") << 21.2 << 22 << 0x01 << true;
    QTest::newRow("24.95 MHz, code 25") << 24.95 << 25 << 0x01 << true;
    QTest::newRow("28.5 MHz, code 27") << 28.5 << 27 << 0x01 << true;
    QTest::newRow("28.5 MHz with code 28") << 28.5 << 28 << 0x01 << false;
    QTest::newRow("29.0 MHz, code 27") << 29.0 << 27 << 0x03 << true;
    QTest::newRow("29.0 MHz, code 28") << 29.0 << 28 << 0x03 << true;
    QTest::newRow("29.6 MHz, code 28") << 29.6 << 28 << 0x04 << true;
    QTest::newRow("29.6 MHz with code 27") << 29.6 << 27 << 0x04 << false;
    // General coverage: any code.
    QTest::newRow("1.7 MHz, code 4 (below 160 m)") << 1.7 << 4 << 0x00 << true;
    QTest::newRow("5.0 MHz, code 0") << 5.0 << 0 << 0x03 << true;
    QTest::newRow("14.36 MHz, code 17 (above 20 m)") << 14.36 << 17 << 0x01 << true;
    QTest::newRow("26.2144 MHz, code 40") << 26.2144 << 40 << 0x00 << true;
    QTest::newRow("0.1 MHz, code 0, the lowest") << 0.1 << 0 << 0x00 << true;
    QTest::newRow("0.09999 MHz") << 0.09999 << 0 << 0x00 << false;
    QTest::newRow("30.00001 MHz") << 30.00001 << 0 << 0x00 << false;
}

void TestRadio::pollReadsOnlyRecordsTheRadioCanSend()
{
    QFETCH(double, mhz);
    QFETCH(int, bandCode);
    QFETCH(int, byte7);
    QFETCH(bool, reading);
    FakeLink link;
    const QByteArray record = statusRecord(std::uint8_t(bandCode), frequencyField(mhz), std::uint8_t(byte7));
    link.arrivalAtQuery[1] = record;
    const std::optional<RadioStatus> status = pollStatus(link);
    QCOMPARE(status.has_value(), reading);
    if (status)
        QCOMPARE(status->frequencyMHz, decodeStatus(record).frequencyMHz);
    QVERIFY(link.buffer.isEmpty());
}

// A record that fails its checks says that the count is out of step with the
// radio's records: what waits is dropped, and the poll reads again only what
// proves where it begins. Here the late rest of a record that failed (a head
// of noise counted as its first bytes) comes back to back with the answer
// to the next request, which must not be read from the wrong byte.
void TestRadio::recordThatFailsItsChecksIsAFramingFault()
{
    FakeLink link;
    ScriptedRadio radio(link);
    // Before the first answer, eight bytes of noise: counted as the head of
    // the answer, they make a record of 14.2 MHz on 20 m whose mode byte
    // says no mode.
    const QByteArray noise = statusRecord(17, frequencyField(14.2), 0x07).left(8);
    link.timedArrivals.emplace_back(Clock::time_point{} + 1ms, noise);
    const auto ticks = runTicks(link, radio, 12);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        if (!ticks[i].readMHz)
            continue;
        bool sent = false;
        for (int r = 0; r <= ticks[i].newestRequest; ++r)
            sent = sent || *ticks[i].readMHz == decodeStatus(ScriptedRadio::recordFor(r)).frequencyMHz;
        QVERIFY2(sent, qPrintable(QStringLiteral("tick %1 read %2 MHz, a record the radio never sent")
                                      .arg(i).arg(*ticks[i].readMHz, 0, 'f', 10)));
    }
    QVERIFY(!ticks[0].readMHz);
    QVERIFY(ticksUntilTrue(ticks, 1) <= 3);
}

void TestRadio::sourceGivesOnlyWhatTheRadioCanTune_data()
{
    QTest::addColumn<QByteArray>("head");  // bytes 0..4
    QTest::addColumn<bool>("reading");
    QTest::newRow("14.25 MHz") << QByteArray::fromHex("1115BE6800") << true;
    QTest::newRow("0.1 MHz, the lowest") << QByteArray::fromHex("0000271000") << true;
    QTest::newRow("30 MHz, the highest") << QByteArray::fromHex("1B2DC6C000") << true;
    QTest::newRow("0.09999 MHz") << QByteArray::fromHex("0000270F00") << false;
    QTest::newRow("30.00001 MHz") << QByteArray::fromHex("1B2DC6C100") << false;
    QTest::newRow("0 MHz, all zero") << QByteArray::fromHex("0000000000") << false;
    QTest::newRow("131.933910234375 MHz, noise") << QByteArray::fromHex("00C950AF06") << false;
    QTest::newRow("largest field") << QByteArray::fromHex("FFFFFFFFFF") << false;
}

void TestRadio::sourceGivesOnlyWhatTheRadioCanTune()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, reading);
    FakeLink link;
    SerialPollSource source(link, QStringLiteral("/dev/ttyUSB0"));
    source.open();
    // This radio answers the status request alone (the flags are read elsewhere).
    link.poll.readsTransmitter = false;
    const QByteArray record = statusRecord(head, 0x01);
    link.arrivalAtQuery[1] = record;
    const std::optional<RadioStatus> status = source.poll();
    QCOMPARE(status.has_value(), reading);
    if (status)  // the decoding itself is the same
        QCOMPARE(status->frequencyMHz, decodeStatus(record).frequencyMHz);
    // Either way the record was taken: the next poll asks afresh.
    QVERIFY(link.buffer.isEmpty());
    QCOMPARE(link.poll.answersOwed, 0);
}

void TestRadio::radioThatStopsReadingNeverShowsTwoAnswersAsOne_data()
{
    QTest::addColumn<int>("deafMs");  // how long the far end reads nothing
    QTest::addColumn<int>("atMs");    // from when, after the first tick
    for (const int deaf : {250, 450, 1000, 2500, 5000}) {
        for (const int at : {0, 30, 70})
            QTest::addRow("deaf %d ms from %d ms", deaf, at) << deaf << at;
    }
}

void TestRadio::radioThatStopsReadingNeverShowsTwoAnswersAsOne()
{
    QFETCH(int, deafMs);
    QFETCH(int, atMs);
    constexpr int kDeafTick = 3;
    constexpr int kMostTicks = 3;
    FakeLink link;
    ScriptedRadio radio(link);
    const auto deafFrom = Clock::time_point{} + kDeafTick * 100ms + std::chrono::milliseconds(atMs);
    radio.deafUntil = deafFrom + std::chrono::milliseconds(deafMs);
    // Requests written before the far end stopped reading are answered as usual.
    link.onWrite = [&](Clock::time_point at) {
        const auto saved = radio.deafUntil;
        if (at < deafFrom)
            radio.deafUntil = {};
        ScriptedRadio::answerFor(radio, at);
        radio.deafUntil = saved;
    };
    std::vector<double> answers;
    for (int r = 0; r < 200; ++r)
        answers.push_back(decodeStatus(ScriptedRadio::recordFor(r)).frequencyMHz);
    const int count = 20 + deafMs / 100 + 10;
    const auto ticks = runTicks(link, radio, count);
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // Every reading shown is one of the radio's answers, never a mix of two.
        QVERIFY2(ticks[i].shownMHz == 0
                     || std::find(answers.begin(), answers.end(), ticks[i].shownMHz) != answers.end(),
                 qPrintable(QStringLiteral("tick %1 shows %2").arg(i).arg(ticks[i].shownMHz, 0, 'f', 10)));
    }
    // Once the backlog of answers has come through, the display is true again soon.
    const int backlogOver = int((radio.lineFree() - Clock::time_point{}) / 100ms) + 1;
    const int needed = ticksUntilTrue(ticks, backlogOver);
    QVERIFY2(needed <= kMostTicks, qPrintable(QStringLiteral("true again only after %1 ticks").arg(needed)));
}

// Where the FT-1000D transmits, from its records and flags as Hamlib's driver
// reads them (rigs/yaesu/ft1000d.c: get_split_vfo's flag byte 1 bit 0, get_ptt's
// bit 7, get_xit's status bit 0 and coffset in 10 Hz).
void TestRadio::decodesTheTransmitter_data()
{
    QTest::addColumn<QByteArray>("operating");  // the record listened with, hex
    QTest::addColumn<QByteArray>("flags");      // hex; empty: not read yet
    QTest::addColumn<QByteArray>("vfos");       // VFO A's and B's records, hex; empty: not read yet
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<double>("txMHz");          // 0: not known
    QTest::addColumn<QString>("txMode");
    QTest::addColumn<int>("clarifierHz");

    const QByteArray a14250 = "1115BE68000000010000000000000000";  // 14.250 MHz USB
    const QByteArray b14160 = "11159B40000000010000000000000000";  // 14.160 MHz USB
    const QByteArray b14160lsb = "11159B40000000000000000000000000";
    const QByteArray b14160xit = "11159B40010064010000000000000000";  // +1 kHz transmit clarifier
    QTest::newRow("no flags yet: where it listens") << a14250 << QByteArray() << QByteArray() << false << false
                                                   << 14.25 << "USB" << 0;
    QTest::newRow("split off, receiving") << a14250 << QByteArray("0000000000") << a14250 + b14160 << false
                                          << false << 14.25 << "USB" << 0;
    QTest::newRow("transmitting, bit 7") << a14250 << QByteArray("8000000000") << QByteArray() << false << true
                                         << 14.25 << "USB" << 0;
    QTest::newRow("other flag bits say nothing") << a14250 << QByteArray("7EFFFFFFFF") << QByteArray() << false
                                                 << false << 14.25 << "USB" << 0;
    QTest::newRow("split on, VFO B not read: not known") << a14250 << QByteArray("0100000000") << QByteArray()
                                                         << true << false << 0.0 << "" << 0;
    QTest::newRow("split on: VFO B") << a14250 << QByteArray("0100000000") << a14250 + b14160 << true << false
                                     << 14.16 << "USB" << 0;
    QTest::newRow("split on: VFO B's own mode") << a14250 << QByteArray("8100000000") << a14250 + b14160lsb
                                                << true << true << 14.16 << "LSB" << 0;
    QTest::newRow("split on, listening on B: VFO A") << b14160 << QByteArray("0100000000") << a14250 + b14160
                                                     << true << false << 14.25 << "USB" << 0;
    QTest::newRow("split on: VFO B's transmit clarifier") << a14250 << QByteArray("0100000000")
                                                          << a14250 + b14160xit << true << false << 14.161
                                                          << "USB" << 0;
    QTest::newRow("transmit clarifier -500 Hz") << QByteArray("1115BE6801FFCE010000000000000000") << QByteArray()
                                                << QByteArray() << false << false << 14.2495 << "USB" << -500;
    QTest::newRow("receive clarifier only: sent where listened")
        << QByteArray("1115BE680200C8010000000000000000") << QByteArray() << QByteArray() << false << false << 14.25
        << "USB" << 2000;
    QTest::newRow("both clarifiers +9.99 kHz") << QByteArray("1115BE680303E7010000000000000000") << QByteArray()
                                               << QByteArray() << false << false << 14.25999 << "USB" << 9990;
    QTest::newRow("clarifier off, offset kept") << QByteArray("1115BE680000C8010000000000000000") << QByteArray()
                                                << QByteArray() << false << false << 14.25 << "USB" << 2000;
}

void TestRadio::decodesTheTransmitter()
{
    QFETCH(QByteArray, operating);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, vfos);
    QFETCH(bool, split);
    QFETCH(bool, transmitting);
    QFETCH(double, txMHz);
    QFETCH(QString, txMode);
    QFETCH(int, clarifierHz);

    const QByteArray record = QByteArray::fromHex(operating);
    const QByteArray vfoBytes = QByteArray::fromHex(vfos);
    std::optional<Ft1000dFlags> flagBits;
    if (!flags.isEmpty())
        flagBits = decodeFlags(QByteArray::fromHex(flags));
    std::optional<QByteArrayView> vfoData;
    if (!vfos.isEmpty())
        vfoData = QByteArrayView(vfoBytes);
    const Transmitter t = transmitterOf(decodeStatus(record), record, flagBits, vfoData);
    QCOMPARE(t.split, split);
    QCOMPARE(t.transmitting, transmitting);
    QCOMPARE(t.frequencyMHz.has_value(), txMHz != 0.0);
    if (t.frequencyMHz)
        QCOMPARE(*t.frequencyMHz, txMHz);
    QCOMPARE(t.mode, txMode);
    QCOMPARE(t.clarifierHz, clarifierHz);
}

namespace {

// Ticks of 100 ms against a scripted radio whose poll also asks for the
// transmitter; what each tick read.
std::vector<std::optional<RadioStatus>> transmitterTicks(FakeLink &link, int count,
                                                         const std::function<void(int tick)> &before = {})
{
    link.poll.readsTransmitter = true;
    std::vector<std::optional<RadioStatus>> read;
    for (int i = 0; i < count; ++i) {
        link.clock = std::max(link.clock, Clock::time_point{} + i * 100ms);
        if (before)
            before(i);
        read.push_back(pollStatus(link));
    }
    return read;
}

bool isRecordSent(const ScriptedRadio &radio, double mhz)
{
    for (int r = 0; r < radio.requests; ++r) {
        if (decodeStatus(ScriptedRadio::recordFor(r)).frequencyMHz == mhz)
            return true;
    }
    return false;
}

} // namespace

// The flags every other tick, VFO B only while split is on and at most once a
// second, and still a reading nearly every tick: split on and transmitting,
// then both off.
void TestRadio::transmitterIsReadBesideTheStatus()
{
    FakeLink link;
    ScriptedRadio radio(link);
    radio.steady = true;
    radio.split = true;
    radio.transmitting = true;
    int vfoRequestsWhileSplit = 0;
    const auto read = transmitterTicks(link, 60, [&](int tick) {
        if (tick == 30) {
            vfoRequestsWhileSplit = radio.vfoRequests;
            radio.split = false;
            radio.transmitting = false;
        }
    });
    int readings = 0;
    for (int i = 0; i < int(read.size()); ++i) {
        const auto &status = read[size_t(i)];
        if (!status)
            continue;
        ++readings;
        QVERIFY(isRecordSent(radio, status->frequencyMHz));
        if (i <= 2) {
            // The flags come after the first record, and are taken once two answers agree.
            QVERIFY(!status->transmitter);
        } else if (i >= 5 && i < 30) {
            QVERIFY2(status->transmitter && status->transmitter->split && status->transmitter->transmitting,
                     qPrintable(QStringLiteral("tick %1").arg(i)));
            QCOMPARE(status->transmitter->frequencyMHz.value_or(0.0), 14.16);
        } else if (i >= 35) {
            QVERIFY2(status->transmitter && !status->transmitter->split && !status->transmitter->transmitting,
                     qPrintable(QStringLiteral("tick %1").arg(i)));
            QCOMPARE(*status->transmitter->frequencyMHz, status->frequencyMHz);
        }
    }
    // VFO B once split is seen and about once a second after; none once it is off.
    QVERIFY2(vfoRequestsWhileSplit >= 2 && vfoRequestsWhileSplit <= 4, qPrintable(QString::number(vfoRequestsWhileSplit)));
    QCOMPARE(radio.vfoRequests, vfoRequestsWhileSplit);
    QVERIFY2(radio.flagRequests >= 20, qPrintable(QString::number(radio.flagRequests)));
    // Reading VFO B costs at most a reading each time.
    QVERIFY2(readings >= 60 - vfoRequestsWhileSplit, qPrintable(QString::number(readings)));
}

void TestRadio::transmitterAnswerFaultsNeverShowAFalseTransmitter_data()
{
    QTest::addColumn<bool>("split");        // the radio's split (VFO B at 14.160 MHz)
    QTest::addColumn<int>("faulty");        // which of the flags and VFO data answers (counted together)
    QTest::addColumn<int>("keep");          // bytes of it sent (-1: all)
    QTest::addColumn<int>("more");          // bytes after it
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<int>("pauseAfter");    // bytes before a pause inside it (0: none)
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("noiseBefore");   // bytes of noise just before it
    QTest::addColumn<bool>("answersFlags"); // false: the radio never answers them

    // Noise starts 0xA5: read as flags it would say split and transmitting.
    QTest::newRow("flags cut, 4 of 5") << false << 3 << 4 << 0 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("flags 1 of 5") << false << 3 << 1 << 0 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("flags and one byte more") << false << 3 << -1 << 1 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("flags late 150 ms") << false << 3 << -1 << 0 << 150 << 0 << 0 << 0 << true;
    QTest::newRow("flags late 700 ms, after it was given up") << false << 3 << -1 << 0 << 700 << 0 << 0 << 0 << true;
    QTest::newRow("flags paused 40 ms inside") << false << 3 << -1 << 0 << 0 << 2 << 40 << 0 << true;
    QTest::newRow("flags paused 1.5 s inside") << false << 3 << -1 << 0 << 0 << 2 << 1500 << 0 << true;
    QTest::newRow("noise byte before the flags") << false << 3 << -1 << 0 << 0 << 0 << 0 << 1 << true;
    QTest::newRow("noise byte before 4 of 5") << false << 3 << 4 << 0 << 0 << 0 << 0 << 1 << true;
    QTest::newRow("flags never answered") << false << -1 << -1 << 0 << 0 << 0 << 0 << 0 << false;
    QTest::newRow("split: VFO data cut, 20 of 32") << true << 1 << 20 << 0 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("split: VFO data 16 of 32") << true << 1 << 16 << 0 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("split: VFO data and 5 more") << true << 1 << -1 << 5 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("split: VFO data paused 300 ms") << true << 1 << -1 << 0 << 0 << 20 << 300 << 0 << true;
    QTest::newRow("split: noise before VFO data") << true << 1 << -1 << 0 << 0 << 0 << 0 << 3 << true;
    QTest::newRow("split: VFO data late 400 ms") << true << 1 << -1 << 0 << 400 << 0 << 0 << 0 << true;
}

// Whatever goes wrong with these answers, no reading shows a split, a
// transmitter or a transmit frequency the radio never had, the status keeps
// coming, and the transmitter is known again soon.
void TestRadio::transmitterAnswerFaultsNeverShowAFalseTransmitter()
{
    QFETCH(bool, split);
    QFETCH(int, faulty);
    QFETCH(int, keep);
    QFETCH(int, more);
    QFETCH(int, lateMs);
    QFETCH(int, pauseAfter);
    QFETCH(int, pauseMs);
    QFETCH(int, noiseBefore);
    QFETCH(bool, answersFlags);

    FakeLink link;
    ScriptedRadio radio(link);
    // Nobody tunes the radio: with split on, the VFO data read once stays true.
    radio.steady = split;
    radio.split = split;
    radio.answersFlags = answersFlags;
    radio.faultyExtra = faulty;
    radio.extraKeep = keep;
    radio.extraMore = more;
    radio.extraLate = std::chrono::milliseconds(lateMs);
    radio.extraPauseAfter = pauseAfter;
    radio.extraPause = std::chrono::milliseconds(pauseMs);
    radio.extraNoiseBefore = noiseBefore;
    constexpr int kTicks = 60;
    const auto read = transmitterTicks(link, kTicks);

    // While an answer of the radio's is held up inside, the radio answers nothing else.
    const int faultFrom = faulty < 0 ? kTicks : 1;
    const int faultTo = int((radio.faultEnds - Clock::time_point{}) / 100ms);
    int readings = 0;
    int longestGap = 0;
    int gap = 0;
    int lastWithoutTransmitter = -1;
    for (int i = 0; i < kTicks; ++i) {
        const auto &status = read[size_t(i)];
        gap = status || (i >= faultFrom && i <= faultTo && pauseMs > 0) ? 0 : gap + 1;
        longestGap = std::max(longestGap, gap);
        if (!status)
            continue;
        ++readings;
        QVERIFY2(isRecordSent(radio, status->frequencyMHz), qPrintable(QStringLiteral("tick %1").arg(i)));
        if (!status->transmitter) {
            lastWithoutTransmitter = i;
            continue;
        }
        const Transmitter &t = *status->transmitter;
        QVERIFY2(t.split == split && !t.transmitting, qPrintable(QStringLiteral("tick %1: split %2, transmitting %3")
                                                                     .arg(i).arg(t.split).arg(t.transmitting)));
        if (!t.frequencyMHz) {
            lastWithoutTransmitter = i;  // split's other VFO not read yet
            continue;
        }
        QCOMPARE(*t.frequencyMHz, split ? 14.16 : status->frequencyMHz);
    }
    // The frequency is never held up for long: the window says "No answer" after ten ticks.
    QVERIFY2(longestGap < 10, qPrintable(QStringLiteral("%1 ticks in a row without a reading").arg(longestGap)));
    QVERIFY2(readings >= kTicks * 2 / 3, qPrintable(QStringLiteral("%1 readings").arg(readings)));
    if (answersFlags) {
        // Known again soon after the fault is over (a second more after a
        // request given up unanswered), and from then on.
        QVERIFY2(lastWithoutTransmitter <= std::max(faultTo, 5) + int(kFirstExtraPause / 100ms) + 5,
                 qPrintable(QStringLiteral("not known at tick %1 (fault over at %2)").arg(lastWithoutTransmitter).arg(faultTo)));
    } else {
        // A radio that never answers them is asked less and less often.
        QVERIFY2(radio.flagRequests <= 8, qPrintable(QString::number(radio.flagRequests)));
        QVERIFY(link.poll.extrasUnanswered >= 3);
    }
}

QTEST_GUILESS_MAIN(TestRadio)
#include "tst_radio.moc"

// The radio link: decoding the status record and the bounded wait for it.
#include "pollstatus.h"
#include "radiostatus.h"
#include "fakelink.h"

#include <QtTest>


namespace {

QByteArray record(const QByteArray &head, quint8 byte7 = 0x01)
{
    QByteArray bytes = head;
    bytes.resize(kReplyLength, '\0');
    bytes[7] = char(byte7);
    return bytes;
}

const QByteArray k14_25 = record(QByteArray::fromHex("1115BE6800"), 0x01);

} // namespace

class TestRadio : public QObject
{
    Q_OBJECT

private slots:
    void decodesStatus_data();
    void decodesStatus();
    void decodesOnlyTheFirstRecord();

    void pollWritesTheStatusRequest();
    void pollTakesTheAnswerAtItsQuery_data();
    void pollTakesTheAnswerAtItsQuery();
    void lateAnswerIsTakenByTheNextPoll();
    void silentRadioSpansTheWholeBound();
    void sleepsThroughSlotsWithoutArrivals();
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

    const RadioStatus status = decodeStatus(record(head, quint8(byte7)));
    QCOMPARE(int(status.bandCode), bandCode);
    // Exact: the notes compare against the decimal value of whole 10 Hz steps.
    QCOMPARE(status.frequencyMHz, frequencyMHz);
    QCOMPARE(status.modeClass, modeClass);
}

void TestRadio::decodesOnlyTheFirstRecord()
{
    const QByteArray first = record(QByteArray::fromHex("0B0AD5DA00"), 0x02);
    const QByteArray second = record(QByteArray::fromHex("1115BE6800"), 0x01);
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
    QVERIFY(link.answerOwed);

    // ...and the next poll takes it once the line is quiet, without asking
    // again: a second answer would only come in behind it.
    const PollOutcome outcome = pollStatusCounted(link);
    QVERIFY(outcome.status.has_value());
    QCOMPARE(outcome.status->frequencyMHz, 14.25);
    QCOMPARE(outcome.status->modeClass, kModeNotCw);
    QCOMPARE(link.writes, 1);
    QVERIFY(link.buffer.isEmpty());
    QVERIFY(!link.answerOwed);

    // The poll after that asks as usual.
    link.arrivalAtQuery[1] = record(QByteArray::fromHex("0B0AD5DA00"), 0x02);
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

QTEST_GUILESS_MAIN(TestRadio)
#include "tst_radio.moc"

// WSJT-X's UDP messages: datagrams built here with QDataStream as WSJT-X's
// Network/NetworkMessage.hpp lays them out (Qt 5.4's stream format, schema 3),
// read field by field, with the bad ones refused and the state kept per id.
#include "wsjtxlistener.h"
#include "wsjtxmessage.h"

#include <QDataStream>
#include <QIODevice>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>
#include <QtTest>

namespace {

// A utf8 field: a quint32 length, then the bytes; a null string is 0xffffffff.
void putUtf8(QDataStream &out, const QByteArray &text)
{
    out << text;  // QDataStream writes a QByteArray exactly so
}

QByteArray header(quint32 type, const QByteArray &id, quint32 magic = kWsjtxMagic, quint32 schema = 3)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_4);
    out << magic << schema << type;
    putUtf8(out, id);
    return bytes;
}

struct StatusFields
{
    quint64 dialHz = 14074000;
    QByteArray mode = "FT8";
    quint32 txDf = 1500;
    bool transmitting = false;
    QByteArray subMode = "";
    quint32 period = 15;
    bool withLaterFields = true;  // WSJT-X 2.3 and later
};

QByteArray status(const QByteArray &id, const StatusFields &f = {})
{
    QByteArray bytes = header(1, id);
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_5_4);
    out << f.dialHz;
    putUtf8(out, f.mode);
    putUtf8(out, "K1ABC");  // DX call
    putUtf8(out, "-10");    // report
    putUtf8(out, f.mode);   // Tx mode
    out << true << f.transmitting << false << quint32(1200) << f.txDf;
    if (f.withLaterFields) {
        putUtf8(out, "W1AW");
        putUtf8(out, "FN31");
        putUtf8(out, "FN42");
        out << false;
        putUtf8(out, f.subMode);
        out << false << quint8(0) << quint32(0xffffffff) << f.period;
        putUtf8(out, "Default");
        putUtf8(out, "CQ W1AW FN31");
    }
    return bytes;
}

QByteArray decode(const QByteArray &id, const QByteArray &message, quint32 df, qint32 snr = -10)
{
    QByteArray bytes = header(2, id);
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_5_4);
    out << true << QTime(12, 0, 15) << snr << 0.2 << df;
    putUtf8(out, "~");
    putUtf8(out, message);
    out << false << false;
    return bytes;
}

QByteArray clear(const QByteArray &id)
{
    return header(3, id);
}

// A steady clock the test moves by hand.
struct Clock
{
    qint64 ms = 1000;
    std::function<qint64()> function()
    {
        return [this] { return ms; };
    }
};

} // namespace

class TestWsjtx : public QObject
{
    Q_OBJECT
private slots:
    void readsStatus_data();
    void readsStatus();
    void readsDecode();
    void badDatagramsAreRefused_data();
    void badDatagramsAreRefused();
    void noiseIsRefused();
    void callOfADecode_data();
    void callOfADecode();
    void decodesAgeAndClear();
    void instancesAreKeptApart();
    void statusIsUsedOnlyWhileItAgreesWithTheRadio_data();
    void statusIsUsedOnlyWhileItAgreesWithTheRadio();
    void addressesAreRead_data();
    void addressesAreRead();
    void listensOnUdpThroughAFlood();
    void sharesAMulticastGroupOnTheLoopback();
};

void TestWsjtx::readsStatus_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint64>("dialHz");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<quint32>("txDfHz");
    QTest::addColumn<bool>("transmitting");
    QTest::addColumn<int>("periodS");  // -1: not sent

    QTest::newRow("FT8, receiving") << status("WSJT-X") << quint64(14074000) << "FT8" << quint32(1500) << false << 15;
    StatusFields q65{.dialHz = 50275000, .mode = "Q65", .txDf = 700, .transmitting = true, .subMode = "A", .period = 30};
    QTest::newRow("Q65-30A, transmitting") << status("WSJT-X", q65) << quint64(50275000) << "Q65" << quint32(700)
                                          << true << 30;
    StatusFields old{.withLaterFields = false};
    QTest::newRow("an older WSJT-X's, ending at Tx DF") << status("WSJT-X", old) << quint64(14074000) << "FT8"
                                                       << quint32(1500) << false << -1;
    QByteArray longer = status("WSJT-X");
    longer += QByteArray("fields of a later version");
    QTest::newRow("more fields than known") << longer << quint64(14074000) << "FT8" << quint32(1500) << false << 15;
}

void TestWsjtx::readsStatus()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint64, dialHz);
    QFETCH(QString, mode);
    QFETCH(quint32, txDfHz);
    QFETCH(bool, transmitting);
    QFETCH(int, periodS);
    QString problem;
    const std::optional<WsjtxMessage> message = readWsjtxDatagram(datagram, &problem);
    QVERIFY2(message, qPrintable(problem));
    QCOMPARE(message->type, WsjtxType::Status);
    QCOMPARE(message->id, QStringLiteral("WSJT-X"));
    const auto &s = std::get<WsjtxStatus>(message->body);
    QCOMPARE(s.dialHz, dialHz);
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.txDfHz, txDfHz);
    QCOMPARE(s.transmitting, transmitting);
    QCOMPARE(s.trPeriodS.has_value(), periodS >= 0);
    if (periodS >= 0)
        QCOMPARE(int(*s.trPeriodS), periodS);
}

void TestWsjtx::readsDecode()
{
    const std::optional<WsjtxMessage> message = readWsjtxDatagram(decode("WSJT-X", "CQ K1ABC FN42", 1234, -7));
    QVERIFY(message);
    QCOMPARE(message->type, WsjtxType::Decode);
    const auto &d = std::get<WsjtxDecode>(message->body);
    QCOMPARE(d.dfHz, 1234u);
    QCOMPARE(d.snrDb, -7);
    QCOMPARE(d.message, QStringLiteral("CQ K1ABC FN42"));
    QCOMPARE(d.time, QTime(12, 0, 15));
    QCOMPARE(d.dtS, 0.2);
}

void TestWsjtx::badDatagramsAreRefused_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("problem");  // a word the reason holds; empty: ignored without one

    const QByteArray good = status("WSJT-X");
    QTest::newRow("empty") << QByteArray() << "magic";
    QTest::newRow("wrong magic") << header(1, "WSJT-X", 0xadbccbdb) + good.mid(header(1, "WSJT-X").size()) << "magic";
    QTest::newRow("schema 1") << header(1, "WSJT-X", kWsjtxMagic, 1) << "schema";
    QTest::newRow("cut in the magic") << good.left(3) << "magic";
    QTest::newRow("cut in the schema") << good.left(6) << "header";
    QTest::newRow("cut in the id") << good.left(16) << "claims";
    // Cut inside every field of Status up to Tx DF, the last one read for sure.
    const int fixed = header(1, "WSJT-X").size();
    for (int cut : {fixed, fixed + 4, fixed + 8, fixed + 12, fixed + 30, fixed + 45, fixed + 48})
        QTest::newRow(qPrintable(QStringLiteral("status cut at byte %1").arg(cut))) << good.left(cut) << "status";
    QByteArray pastEnd = header(1, "WSJT-X");
    {
        QDataStream out(&pastEnd, QIODevice::Append);
        out << quint64(14074000) << quint32(1000) << QByteArray("FT8");  // the mode claims 1,000 bytes
    }
    QTest::newRow("string length past the end") << pastEnd << "claims";
    QByteArray idPastEnd;
    {
        QDataStream out(&idPastEnd, QIODevice::WriteOnly);
        out << kWsjtxMagic << quint32(3) << quint32(1) << quint32(0xfffffffe);
    }
    QTest::newRow("id length past the end") << idPastEnd << "claims";
    QByteArray decodeCut = decode("WSJT-X", "CQ K1ABC FN42", 1500);
    QTest::newRow("decode cut in its message") << decodeCut.left(decodeCut.size() - 8) << "decode";
    QTest::newRow("a type not read (Reply)") << header(4, "WSJT-X") << "";
}

void TestWsjtx::badDatagramsAreRefused()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, problem);
    QString why = QStringLiteral("unset");
    QVERIFY(!readWsjtxDatagram(datagram, &why));
    if (problem.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.contains(problem), qPrintable(why));

    // A listener keeps what it had.
    Clock clock;
    WsjtxListener listener(clock.function());
    listener.take(status("WSJT-X"));
    listener.take(datagram);
    QCOMPARE(listener.instances().size(), size_t(1));
    QCOMPARE(listener.statusFor(14.074)->txDfHz, 1500u);
    QCOMPARE(listener.refused(), problem.isEmpty() ? 0u : 1u);
}

void TestWsjtx::noiseIsRefused()
{
    // Random bytes, and random bytes behind a good header: never a crash,
    // never a status from them.
    QRandomGenerator random(29);
    const QByteArray head = header(1, "WSJT-X");
    WsjtxListener listener;
    for (int i = 0; i < 2000; ++i) {
        QByteArray noise(int(random.bounded(0, 200)), Qt::Uninitialized);
        for (char &c : noise)
            c = char(random.bounded(256));
        listener.take(noise);
        listener.take(head + noise);
        listener.take(header(2, "WSJT-X") + noise);
    }
    for (const WsjtxInstance &i : listener.instances())
        QVERIFY(i.heard.empty());  // no Status came, so no decode has a place
}

void TestWsjtx::callOfADecode_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("call");
    QTest::newRow("CQ") << "CQ K1ABC FN42" << "K1ABC";
    QTest::newRow("CQ DX") << "CQ DX K1ABC FN42" << "K1ABC";
    QTest::newRow("CQ POTA") << "CQ POTA K1ABC FN42" << "K1ABC";
    QTest::newRow("answer") << "W1AW K1ABC -10" << "K1ABC";
    QTest::newRow("RR73 alone") << "W1AW RR73" << "";
    QTest::newRow("free text") << "TNX BOB 73" << "";
    QTest::newRow("empty") << "" << "";
}

void TestWsjtx::callOfADecode()
{
    QFETCH(QString, message);
    QFETCH(QString, call);
    QCOMPARE(wsjtxDecodeCall(message), call);
}

void TestWsjtx::decodesAgeAndClear()
{
    Clock clock;
    WsjtxListener listener(clock.function());
    listener.take(decode("WSJT-X", "CQ K1ABC FN42", 1000));
    QVERIFY2(listener.instances().front().heard.empty(), "a decode before any Status has no dial to sit on");
    listener.take(status("WSJT-X"));
    listener.take(decode("WSJT-X", "CQ K1ABC FN42", 1000));
    listener.take(decode("WSJT-X", "W1AW K9XYZ -12", 2100, -12));
    QVERIFY(listener.takeChanged());
    QVERIFY(!listener.takeChanged());
    const auto &heard = listener.instances().front().heard;
    QCOMPARE(heard.size(), size_t(2));
    QCOMPARE(heard[0].call, QStringLiteral("K1ABC"));
    QCOMPARE(heard[0].frequencyHz, quint64(14075000));
    QCOMPARE(heard[1].frequencyHz, quint64(14076100));

    // FT8's T/R period is 15 s: two of them keep a station, a moment more does not.
    clock.ms += 30'000;
    QCOMPARE(listener.instances().front().heard.size(), size_t(2));
    listener.take(decode("WSJT-X", "W1AW K9XYZ -12", 2100, -12));  // heard again: kept
    clock.ms += 1;
    QCOMPARE(listener.instances().front().heard.size(), size_t(1));
    QVERIFY(listener.takeChanged());

    listener.take(clear("WSJT-X"));
    QVERIFY(listener.instances().front().heard.empty());
}

void TestWsjtx::instancesAreKeptApart()
{
    Clock clock;
    WsjtxListener listener(clock.function());
    listener.take(status("FT8 on 20 m"));
    StatusFields forty{.dialHz = 7074000};
    listener.take(status("FT8 on 40 m", forty));
    listener.take(decode("FT8 on 20 m", "CQ K1ABC FN42", 1000));
    listener.take(decode("FT8 on 40 m", "CQ K9XYZ EN50", 1000));
    listener.take(clear("FT8 on 40 m"));
    const auto &instances = listener.instances();
    QCOMPARE(instances.size(), size_t(2));
    QCOMPARE(instances[0].heard.size(), size_t(1));
    QCOMPARE(instances[0].heard.front().frequencyHz, quint64(14075000));
    QVERIFY(instances[1].heard.empty());
    QCOMPARE(listener.statusFor(7.074)->dialHz, quint64(7074000));
    QCOMPARE(listener.statusFor(14.074)->dialHz, quint64(14074000));

    // More ids than kept: the one heard from longest ago goes.
    for (int i = 0; i < WsjtxListener::kMaxInstances; ++i) {
        clock.ms += 10;
        listener.take(status(QByteArray("extra ") + QByteArray::number(i)));
    }
    QCOMPARE(int(listener.instances().size()), WsjtxListener::kMaxInstances);
    for (const WsjtxInstance &i : listener.instances())
        QVERIFY2(i.id != u"FT8 on 20 m", "the quietest instance is still kept");
    // An instance that closes is gone; one silent for a minute too.
    listener.take(header(6, "extra 7"));
    QCOMPARE(int(listener.instances().size()), WsjtxListener::kMaxInstances - 1);
    clock.ms += WsjtxListener::kSilentMs + 100;
    QVERIFY(listener.instances().empty());
}

void TestWsjtx::statusIsUsedOnlyWhileItAgreesWithTheRadio_data()
{
    QTest::addColumn<double>("radioMHz");
    QTest::addColumn<bool>("agrees");
    QTest::newRow("the same") << 14.074 << true;
    QTest::newRow("100 Hz above") << 14.0741 << true;
    QTest::newRow("100 Hz below") << 14.0739 << true;
    QTest::newRow("110 Hz above") << 14.07411 << false;
    QTest::newRow("another band") << 7.074 << false;
}

void TestWsjtx::statusIsUsedOnlyWhileItAgreesWithTheRadio()
{
    QFETCH(double, radioMHz);
    QFETCH(bool, agrees);
    WsjtxListener listener;
    listener.take(status("WSJT-X"));
    QCOMPARE(listener.statusFor(radioMHz).has_value(), agrees);
    QCOMPARE(listener.disagreeingStatus(radioMHz).has_value(), !agrees);
}

void TestWsjtx::addressesAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");  // empty: refused
    QTest::newRow("port") << "2237" << "127.0.0.1:2237";
    QTest::newRow("unicast") << "127.0.0.1:2238" << "127.0.0.1:2238";
    QTest::newRow("multicast") << "239.255.0.1:2237" << "239.255.0.1:2237";
    QTest::newRow("port 0") << "0" << "";
    QTest::newRow("port too large") << "70000" << "";
    QTest::newRow("no port") << "127.0.0.1:" << "";
    QTest::newRow("a name") << "wsjtx:2237" << "";
}

void TestWsjtx::addressesAreRead()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QString problem;
    const std::optional<WsjtxAddress> read = parseWsjtxAddress(text, &problem);
    QCOMPARE(read ? read->text() : QString(), address);
    QCOMPARE(problem.isEmpty(), !address.isEmpty());
}

void TestWsjtx::listensOnUdpThroughAFlood()
{
    // 1,200 datagrams in a burst, good and bad mixed, on a real socket.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    WsjtxListener listener;
    QString problem;
    QVERIFY2(listener.listen({QHostAddress::LocalHost, port}, &problem), qPrintable(problem));
    QUdpSocket sender;
    // In twelve bursts of a hundred, the event loop running between them as
    // the window's would: a second's worth at 1,200 a second.
    for (int burst = 0; burst < 12; ++burst) {
        for (int n = 0; n < 100; ++n) {
            const int i = burst * 100 + n;
            const QByteArray datagram = i % 3 == 0 ? status("WSJT-X")
                : i % 3 == 1 ? decode("WSJT-X", "CQ K" + QByteArray::number(i) + "AB FN42", 100 + i)
                             : QByteArray("noise ") + QByteArray::number(i);
            sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
        }
        QTest::qWait(80);
    }
    // UDP may drop some under load; every one that came was read.
    QTRY_VERIFY_WITH_TIMEOUT(listener.refused() >= 360, 10000);
    QVERIFY(listener.refused() <= 400);
    QCOMPARE(listener.instances().size(), size_t(1));
    QVERIFY(int(listener.instances().front().heard.size()) <= WsjtxListener::kMaxHeard);
    QCOMPARE(listener.statusFor(14.074)->txDfHz, 1500u);
}

void TestWsjtx::sharesAMulticastGroupOnTheLoopback()
{
    // Two listeners on one group and port, as two programs beside WSJT-X.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.localPort();
    probe.close();
    const WsjtxAddress group{QHostAddress(QStringLiteral("239.255.0.1")), port};
    WsjtxListener first, second;
    QString problem;
    QVERIFY2(first.listen(group, &problem), qPrintable(problem));
    QVERIFY2(second.listen(group, &problem), qPrintable(problem));
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress::AnyIPv4, 0));
    sender.setSocketOption(QAbstractSocket::MulticastLoopbackOption, 1);
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (i.flags() & QNetworkInterface::IsLoopBack)
            sender.setMulticastInterface(i);
    }
    sender.writeDatagram(status("WSJT-X"), group.address, port);
    QTRY_VERIFY_WITH_TIMEOUT(first.statusFor(14.074) && second.statusFor(14.074), 5000);
}

QTEST_GUILESS_MAIN(TestWsjtx)
#include "tst_wsjtx.moc"
